# Save file: writing and reading the large game of the save samples.
velmora_bench(save_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp ${PROJECT_SOURCE_DIR}/tests/save/save_samples.cpp
  LIBS velmora_save)
target_include_directories(save_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/save)
