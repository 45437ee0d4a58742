# UI layer over Dear ImGui, the multi-finger touch widgets and the one skin
# every game screen draws with.
add_library(platform_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_widgets.cpp)
target_include_directories(platform_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
# Game screens are ImGui code, so ImGui's headers are public here.
# Debian's ImGui leaves its font rasteriser and rect packer to libstb, which
# has to follow -limgui on the link line.
target_link_libraries(platform_ui PUBLIC platform_input imgui_backends ${VELMORA_IMGUI_LINK} PRIVATE SDL2::SDL2 PkgConfig::GLESV2)
# ui::init(window&), ui::attach (ui::draw as the renderer's overlay) and the
# images of engine textures need the window and renderer.
if(TARGET platform_render)
  target_sources(platform_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ui_attach.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_image.cpp)
  target_link_libraries(platform_ui PUBLIC platform_render)
endif()
