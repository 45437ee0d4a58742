# The browser build (scripts/build-web): the same targets as
# dependencies.cmake, made from the libraries scripts/build-web compiled with
# emscripten from Debian's sources and from emscripten's own (OpenAL, GL ES 3
# over WebGL 2, EGL).
foreach(dep SDL2 BULLET IMGUI GTEST STB SQLITE NETTLE HEADERS)
  if(NOT VELMORA_WEB_${dep})
    message(FATAL_ERROR "VELMORA_WEB_${dep} is not set: configure the browser build through scripts/build-web")
  endif()
endforeach()

# Exceptions are caught in the data loaders and the job system, as natively.
add_compile_options(-fexceptions)
# A routine awaiting another hands over to it by a tail call (symmetric
# transfer), which WebAssembly has only with its tail-call feature (browsers
# since 2023, Node 20).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# Headers the C++ library of Debian's emscripten lacks under their C++20 names.
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/src/platform/web/compat)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# Node 20's own fetch confuses emscripten's loader, which then cannot read the .wasm.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)

add_library(web_headers INTERFACE)
target_include_directories(web_headers SYSTEM INTERFACE ${VELMORA_WEB_HEADERS})

function(velmora_web_import name lib)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${lib} ${ARGN})
endfunction()

velmora_web_import(SDL2::SDL2 ${VELMORA_WEB_SDL2}/lib/libSDL2.a)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE ${VELMORA_WEB_SDL2}/include/SDL2)
velmora_web_import(PkgConfig::BULLET ${VELMORA_WEB_BULLET}/lib/libBullet.a)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${VELMORA_WEB_BULLET}/include)
velmora_web_import(PkgConfig::OPENAL -lopenal)
velmora_web_import(PkgConfig::GLESV2 "-sUSE_WEBGL2=1" "-sMIN_WEBGL_VERSION=2" "-sMAX_WEBGL_VERSION=2" "-sFULL_ES3=1")
velmora_web_import(PkgConfig::EGL -lEGL)
velmora_web_import(PkgConfig::STB ${VELMORA_WEB_STB}/lib/libstb.a)
target_include_directories(PkgConfig::STB SYSTEM INTERFACE ${VELMORA_WEB_HEADERS}/stb)
velmora_web_import(nlohmann_json::nlohmann_json web_headers)
# The local store's database and its credential hashing.
velmora_web_import(PkgConfig::SQLITE3 ${VELMORA_WEB_SQLITE}/lib/libsqlite3.a)
target_include_directories(PkgConfig::SQLITE3 SYSTEM INTERFACE ${VELMORA_WEB_SQLITE}/include)
velmora_web_import(PkgConfig::NETTLE ${VELMORA_WEB_NETTLE}/lib/libnettle.a)
target_include_directories(PkgConfig::NETTLE SYSTEM INTERFACE ${VELMORA_WEB_NETTLE}/include)
# No worker threads in the browser build: the job system runs jobs inline.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
velmora_web_import(GTest::gtest ${VELMORA_WEB_GTEST}/lib/libgtest.a)
target_include_directories(GTest::gtest SYSTEM INTERFACE ${VELMORA_WEB_GTEST}/include)
add_library(GTest::gmock ALIAS GTest::gtest)
add_library(GTest::gtest_main ALIAS GTest::gtest)

add_library(glm_headers INTERFACE)
target_compile_definitions(glm_headers INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(glm_headers INTERFACE web_headers)

add_library(imgui_backends INTERFACE)
target_include_directories(imgui_backends SYSTEM INTERFACE ${VELMORA_WEB_IMGUI}/include
  ${VELMORA_WEB_IMGUI}/include/backends)
target_link_libraries(imgui_backends INTERFACE ${VELMORA_WEB_IMGUI}/lib/libimgui.a SDL2::SDL2 PkgConfig::GLESV2)
set(VELMORA_IMGUI_LINK "")
