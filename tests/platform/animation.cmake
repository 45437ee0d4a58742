file(GLOB platform_animation_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/animation*_test.cpp)
velmora_test(platform_animation_tests SOURCES ${platform_animation_test_sources} LIBS platform_animation)
