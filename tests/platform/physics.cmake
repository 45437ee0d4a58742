velmora_test(platform_physics_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/physics_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/physics_world_test.cpp
  LIBS platform_physics)
