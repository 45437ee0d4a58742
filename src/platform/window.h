#pragma once
// The game's window and its GL context (SDL2).
//
// A context of OpenGL ES 3.0 is tried first (what phones have; desktop Mesa
// offers it too), then desktop GL 3.3 core; the renderer keeps to the ES 3.0
// subset so one code path serves both. Without an X server the window can
// fall back to SDL's offscreen driver (EGL), which renders but shows nothing.
//
// Sizes: size() is in window coordinates (what the OS and the mouse use),
// drawable_size() in pixels (what GL draws). They differ on high-DPI
// screens; ui_scale() tells the UI how much to enlarge itself.
// Threads: main thread only; one window per process is the intended use.

#include <memory>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace platform {

class input_state;

struct window_config {
    std::string title = "Velmora";
    int width = 1280;  // window coordinates; --window WxH makes a phone shape
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;  // desktop fullscreen; F11 toggles it
    bool vsync = true;
    bool hidden = false;  // tests: draw without showing anything
    // When no display can be opened, use SDL's offscreen driver instead of failing.
    bool allow_offscreen = false;
    // Multisampled default framebuffer: this many samples where the context
    // offers them, else half as many, else none (never a reason to fail).
    int msaa_samples = 0;
};

enum class gl_api { gles3, gl33_core, count };

class window {
public:
    // nullptr, with the reason in `error`, when no window or no usable
    // context can be made.
    static std::unique_ptr<window> open(const window_config& cfg, std::string* error = nullptr);
    ~window();
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    // Drains SDL's queue: native handlers see each event first (window_native.h),
    // then input (when given) gets it. F11 toggles fullscreen; size changes
    // update the sizes. Returns false once closing was asked for.
    bool pump_events(input_state* input = nullptr);
    bool close_requested() const;
    void request_close();

    // Shows the frame drawn since the last present.
    void present();

    glm::ivec2 size() const;
    glm::ivec2 drawable_size() const;
    float pixel_ratio() const;  // drawable pixels per window unit
    // Enlargement for UI sized for a 96-dpi desktop: the pixel ratio where the
    // OS scales windows, else the display's dpi / 96 (at least 1).
    float ui_scale() const;
    bool fullscreen() const;
    void set_fullscreen(bool on);
    void set_title(std::string_view title);

    gl_api api() const;
    const std::string& gl_version() const;    // GL_VERSION as reported
    const std::string& video_driver() const;  // "x11", "wayland", "offscreen", ...
    int msaa_samples() const;                 // samples the context was made with (0: none)
    bool offscreen() const { return video_driver() == "offscreen"; }

    struct impl;
    impl& native() const { return *m; }

private:
    explicit window(std::unique_ptr<impl> p);
    std::unique_ptr<impl> m;
};

}  // namespace platform
