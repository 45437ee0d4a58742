# Engine base: math, curves, the seeded generators, log, preferences, the
# persistent data folder, system services (web page, languages) and the
# line-numbered JSON reader of the data loaders, and the worker pool.
file(GLOB platform_base_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jobs.cpp)
add_library(platform_base STATIC ${platform_base_sources})
target_include_directories(platform_base PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_base
  PUBLIC glm_headers Threads::Threads
  PRIVATE SDL2::SDL2 nlohmann_json::nlohmann_json)
target_compile_definitions(platform_base PRIVATE VELMORA_SOURCE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
