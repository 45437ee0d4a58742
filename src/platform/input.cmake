# Engine input: touches, keys, wheel and text, fed by SDL or injected.
add_library(platform_input STATIC
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_sdl.cpp)
target_include_directories(platform_input PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_input PUBLIC platform_base PRIVATE SDL2::SDL2)
