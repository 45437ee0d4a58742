velmora_test(platform_engine_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
  LIBS platform_engine platform_ui platform_input)
