velmora_test(platform_script_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_test.cpp LIBS platform_script)
