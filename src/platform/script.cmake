add_library(platform_script STATIC ${CMAKE_CURRENT_LIST_DIR}/script.cpp)
target_include_directories(platform_script PUBLIC ${PROJECT_SOURCE_DIR}/src)
