velmora_bench(game_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_frame_bench.cpp LIBS velmora_game)
