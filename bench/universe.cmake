velmora_bench(universe_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/universe_bench.cpp
  LIBS velmora_universe)
