# Engine physics: rigid bodies, colliders, contacts, triggers and queries over
# Bullet (whose headers stay in the .cpp files and physics_native.h).
add_library(platform_physics STATIC
  ${CMAKE_CURRENT_LIST_DIR}/physics_components.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics_world.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics_query.cpp)
target_include_directories(platform_physics PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_physics PUBLIC platform_scene PRIVATE PkgConfig::BULLET)
