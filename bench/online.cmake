velmora_bench(online_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/online_bench.cpp LIBS velmora_online platform_physics)
