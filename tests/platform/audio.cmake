file(GLOB platform_audio_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/audio*_test.cpp)
velmora_test(platform_audio_tests SOURCES ${platform_audio_test_sources} LIBS platform_audio)
