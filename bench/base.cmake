velmora_bench(platform_base_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/random_bench.cpp
  LIBS platform_base)
