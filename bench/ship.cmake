velmora_bench(ship_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ship_bench.cpp LIBS velmora_ship)
