# The engine: window, renderer, input, UI, audio, physics and the scene in one loop.
add_library(platform_engine STATIC ${CMAKE_CURRENT_LIST_DIR}/engine.cpp)
target_include_directories(platform_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_engine
  PUBLIC platform_scene platform_script
  PRIVATE platform_render platform_ui platform_input platform_audio platform_physics platform_animation)
