velmora_bench(bases_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bases_bench.cpp LIBS velmora_bases platform_physics)
