velmora_test(platform_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_test.cpp ${CMAKE_CURRENT_LIST_DIR}/touch_widgets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_image_test.cpp
  LIBS platform_ui)

# Images of engine textures on a real GL context (label "window", like the
# renderer's windowed tests; scripts/run-tests gives them Xvfb).
add_executable(platform_ui_window_tests ${CMAKE_CURRENT_LIST_DIR}/ui_image_window_test.cpp)
target_link_libraries(platform_ui_window_tests PRIVATE platform_ui platform_render GTest::gtest GTest::gtest_main)
target_include_directories(platform_ui_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
gtest_discover_tests(platform_ui_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS window RUN_SERIAL TRUE)
