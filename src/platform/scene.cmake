# Engine scene: objects, components, lifecycle, routines, frame time and
# object templates (read with the data loaders' record reader).
add_library(platform_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_clone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_template.cpp)
target_include_directories(platform_scene PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_scene PUBLIC platform_base glm_headers)
