# Renderer tests: headless ones against the null backend, and windowed ones
# (label "window") that open a small window; scripts/run-tests gives them Xvfb.
velmora_test(platform_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_resources_test.cpp ${CMAKE_CURRENT_LIST_DIR}/render_frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shader_glsl_test.cpp
  LIBS platform_render)
# The offline GLSL check needs the reference compiler (glslang-tools).
find_program(VELMORA_GLSLANG_EXE glslangValidator)
target_compile_definitions(platform_render_tests PRIVATE VELMORA_GLSLANG="${VELMORA_GLSLANG_EXE}")

add_executable(platform_render_window_tests ${CMAKE_CURRENT_LIST_DIR}/render_window_test.cpp)
target_link_libraries(platform_render_window_tests PRIVATE platform_render GTest::gtest GTest::gtest_main)
target_include_directories(platform_render_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
gtest_discover_tests(platform_render_window_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS window RUN_SERIAL TRUE
  ENVIRONMENT "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMORA_SHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}")
