# Engine audio: the device (OpenAL or silent), clips, WAV reading, the synth
# and the audio_source component. OpenAL stays private to this library.
add_library(platform_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_null.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_openal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_wav.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_synth.cpp)
target_include_directories(platform_audio PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(platform_audio PUBLIC platform_scene PRIVATE PkgConfig::OPENAL)
