velmora_bench(quests_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/quests_bench.cpp LIBS velmora_quests)
