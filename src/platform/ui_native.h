#pragma once
// Private to the engine: starting the UI on a real window. Game code never
// includes this (it pulls in SDL).

#include <SDL.h>

#include "platform/ui.h"

namespace platform::ui {

// ImGui on `window` with its GL context current: "#version 300 es" shaders
// for an ES context, "#version 330 core" otherwise. Returns false (and logs
// why) if a UI already exists or a backend refuses.
bool init_window(SDL_Window* window, void* gl_context, bool gles, const config& cfg = {});

}  // namespace platform::ui
