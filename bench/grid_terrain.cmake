velmora_bench(grid_terrain_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_terrain_bench.cpp LIBS velmora_terrain)
