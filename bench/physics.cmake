velmora_bench(platform_physics_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp
  LIBS platform_physics)
