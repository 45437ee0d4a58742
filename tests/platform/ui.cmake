velmora_test(platform_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_test.cpp ${CMAKE_CURRENT_LIST_DIR}/touch_widgets_test.cpp
  LIBS platform_ui)
