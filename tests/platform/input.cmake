velmora_test(platform_input_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp ${CMAKE_CURRENT_LIST_DIR}/input_sdl_test.cpp
  LIBS platform_input SDL2::SDL2)
