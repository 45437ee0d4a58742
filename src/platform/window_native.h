#pragma once
// Private to the engine: the SDL window and GL context behind `window`, for
// engine code that talks to them directly (the UI's ImGui back ends). Game
// code never includes this (it pulls in SDL).

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

// Sees every SDL event before input does, in the order added.
using sdl_event_handler = std::function<void(const SDL_Event&)>;

struct window::impl {
    SDL_Window* sdl = nullptr;
    SDL_GLContext gl = nullptr;
    gl_api api = gl_api::gles3;
    std::string version;
    std::string driver;
    bool close = false;
    bool fullscreen = false;
    int msaa_samples = 0;
    struct handler {
        int id;
        sdl_event_handler fn;
    };
    std::vector<handler> handlers;
    int next_handler = 1;
};

inline SDL_Window* native_window(const window& w) {
    return w.native().sdl;
}
inline SDL_GLContext native_gl_context(const window& w) {
    return w.native().gl;
}
// The #version line for GLSL that suits the context ("#version 300 es" or
// "#version 330 core"), e.g. for ImGui_ImplOpenGL3_Init.
inline const char* glsl_version_line(const window& w) {
    return w.api() == gl_api::gles3 ? "#version 300 es" : "#version 330 core";
}
// Returns an id for remove_event_handler.
int add_event_handler(window& w, sdl_event_handler fn);
void remove_event_handler(window& w, int id);

}  // namespace platform
