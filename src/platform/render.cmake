# Engine rendering and the window: SDL2 + OpenGL ES 3.0 (or GL 3.3 core),
# with a null backend for headless runs. PNG writing comes from libstb.

add_library(platform_render STATIC
  ${CMAKE_CURRENT_LIST_DIR}/render_components.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_gl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_material.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_null.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_smoke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image.cpp)
target_include_directories(platform_render PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_render
  PUBLIC platform_scene platform_base SDL2::SDL2
  PRIVATE platform_input PkgConfig::GLESV2 PkgConfig::EGL PkgConfig::STB)
