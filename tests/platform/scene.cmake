file(GLOB platform_scene_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scene*_test.cpp)
velmora_test(platform_scene_tests SOURCES ${platform_scene_test_sources} LIBS platform_scene)
