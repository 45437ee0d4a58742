#pragma once
// Private to the engine: starting the UI on a real window. Game code never
// includes this (it pulls in SDL).

#include <SDL.h>

#include "platform/ui.h"

namespace platform::ui {

// ImGui on `window` with its GL context current; `glsl_version` is
// "#version 300 es" for an ES context, "#version 330 core" otherwise. Returns false (and logs
// why) if a UI already exists or a backend refuses.
// `pixel_ratio`: drawable pixels per window unit (high-DPI screens), so text
// is rasterised sharp at the real pixel size.
bool init_window(SDL_Window* window, void* gl_context, const char* glsl_version, float pixel_ratio,
                 const config& cfg = {});

}  // namespace platform::ui
