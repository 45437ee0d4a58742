# Every dependency comes from Debian's packages (see ./scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# GLM is header-only; keep its angles in radians and quaternions (x, y, z, w)
# stored the way the headers expect.
add_library(glm_headers INTERFACE)
target_compile_definitions(glm_headers INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)

# Dear ImGui: the core comes as a static library; the SDL2 and OpenGL3 back
# ends ship only as sources, so they are compiled here.
set(IMGUI_BACKEND_DIR /usr/share/doc/libimgui-dev/examples/backends)
add_library(imgui_backends STATIC
  ${IMGUI_BACKEND_DIR}/imgui_impl_sdl.cpp
  ${IMGUI_BACKEND_DIR}/imgui_impl_opengl3.cpp)
target_include_directories(imgui_backends SYSTEM PUBLIC /usr/include/imgui /usr/include/imgui/backends)
target_compile_options(imgui_backends PRIVATE -w)
# The renderer keeps to the GL ES 3.0 subset on both context kinds; the GL
# back end does the same so it leaves no GL errors on an ES context.
target_compile_definitions(imgui_backends PRIVATE IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(imgui_backends PUBLIC SDL2::SDL2 -limgui -lstb PkgConfig::GLESV2 ${CMAKE_DL_LIBS})
set(VELMORA_IMGUI_LINK -limgui -lstb)
