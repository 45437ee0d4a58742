# The browser build's side of the engine (emscripten only): the test hooks
# the page calls, and velmora_web_page(), which makes an executable the web
# page: <target>.js, .wasm and .data (the shipped data, the font, the voice
# clips) beside the page's own index.html in the build folder.
if(EMSCRIPTEN)
  target_sources(platform_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web_hooks.cpp)
  target_link_libraries(platform_engine PRIVATE platform_ui)

  function(velmora_web_page target)
    set(VELMORA_WEB_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web)
    set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
    set(voices ${CMAKE_BINARY_DIR}/generated/sounds)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
      LINK_DEPENDS ${VELMORA_WEB_DIR}/data_folder.js)
    # Files keep their paths, so the game finds them where it does natively.
    target_link_options(${target} PRIVATE -sENVIRONMENT=web -lidbfs.js
      "SHELL:--pre-js ${VELMORA_WEB_DIR}/data_folder.js"
      "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@${PROJECT_SOURCE_DIR}/data"
      "SHELL:--preload-file ${font}@${font}"
      "SHELL:--preload-file ${voices}@${voices}"
      -sEXPORTED_RUNTIME_METHODS=ccall)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html)
  endfunction()
endif()
