#pragma once
// Shared by the screenshot tests: a hidden GL window with the shipped
// shaders, where screenshots go, and a quick "is anything drawn" measure.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/render.h"
#include "platform/window.h"

namespace test_shots {

struct shot_window {
    std::unique_ptr<platform::window> window;
    std::unique_ptr<platform::renderer> renderer;  // declared after: destroyed before the window
};

// Opens a hidden window (the X server of the test script, or SDL's offscreen
// driver) with a GL renderer and the shipped shaders loaded. On failure the
// window is null and `error` says why: tests skip when no display can be made.
inline shot_window open_shot_window(const char* title, int width, int height, std::string& error) {
    platform::window_config cfg;
    cfg.title = title;
    cfg.width = width;
    cfg.height = height;
    cfg.hidden = true;
    cfg.vsync = false;
    cfg.allow_offscreen = true;
    shot_window s;
    s.window = platform::window::open(cfg, &error);
    if (!s.window) return s;
    s.renderer = platform::make_gl_renderer(*s.window, &error);
    if (s.renderer && !s.renderer->load_shaders().empty()) {
        error = "the shipped shaders do not load";
        s.renderer.reset();
    }
    return s;
}

// $VELMORA_SHOT_DIR, else the test's working folder.
inline std::filesystem::path shot_dir() {
    const char* d = std::getenv("VELMORA_SHOT_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path();
}

// Share of pixels that are not near-black.
inline double lit_share(const platform::image& img) {
    long lit = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.pixel(x, y);
            lit += (p[0] + p[1] + p[2]) > 60;
        }
    return double(lit) / (double(img.width) * img.height);
}

}  // namespace test_shots
