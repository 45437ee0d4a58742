# Animation: keyframed clips (built in code or read from JSON), the player
# component that runs them with events, and the animator state machine.
add_library(platform_animation STATIC
  ${CMAKE_CURRENT_LIST_DIR}/animation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animation_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animator.cpp)
target_include_directories(platform_animation PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_animation PUBLIC platform_scene)
