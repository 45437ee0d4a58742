velmora_bench(terrain_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrain_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stb_perlin_impl.cpp LIBS velmora_terrain)
velmora_bench(system_entry_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_entry_bench.cpp LIBS velmora_terrain)
