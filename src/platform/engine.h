#pragma once
// The engine: one window (or none), the renderer, input, UI, audio and the
// scene, stepped frame by frame. The game builds its objects in `world()`
// and draws its screens from the UI callback; everything else is the scene's
// components.
//
// Frame order: window events, due script events, input.begin_frame,
// ui::begin_frame, the UI callback, scene.step (fixed steps, updates,
// routines, late updates), ui::end_frame, render (the UI is drawn last),
// present, pacing. Headless runs have no window, draw nothing, keep silent
// and step exactly 1 / target frame rate per frame, so a script replays the
// same every time. Windowed runs use the real clock unless `fixed_step` asks
// for the headless one (still paced to the frame rate), so a script gives
// the same outcome in a window as headless.
// Threads: main thread only; one engine per process.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/script.h"

namespace platform {

class scene;
class renderer;
class window;
class input_state;
class audio_device;
class physics_world;
class animation_system;

struct engine_config {
    bool headless = false;
    int width = 1280;  // window size; ignored headless (the UI uses it as its screen)
    int height = 720;
    std::string title = "Velmora";
    // Without a display, fall back to SDL's offscreen driver rather than fail.
    bool allow_offscreen = true;
    // Game time steps exactly 1 / target frame rate per frame in a window too.
    bool fixed_step = false;
    // Multisampling asked of the window's GL context (0: none); a context
    // that refuses it is opened without.
    int msaa_samples = 4;
};

struct run_limits {
    std::optional<long> frames;        // stop after this many frames
    std::vector<script_event> script;  // timed input
    std::string final_screenshot;      // PNG of the last frame
    // CSV of every frame's main-thread time (a "frame,ms" header, then one
    // line per frame): from the window's events to the end of the render,
    // without presenting or pacing. A headless run that records them is
    // paced to the frame rate as a window is, so work handed to the job
    // pool has the time it has in play (otherwise a frame due to take a
    // result would wait for it).
    std::string frame_times;
};

class engine {
public:
    // nullptr with the reason in `error` when a window was asked for and
    // none can be made, or the shaders fail to load.
    static std::unique_ptr<engine> create(const engine_config& cfg, std::string* error);
    ~engine();
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;

    bool headless() const;
    scene& world();
    renderer& gfx();
    input_state& input();
    audio_device& audio();
    physics_world& physics();
    window* main_window();  // null headless

    // The game's screens: called every frame inside the UI frame, before the
    // scene steps.
    void set_ui(std::function<void()> draw_ui);

    // Steps frames until the window closes, a script quits, the frame limit
    // is reached or a script event fails. Returns the process exit code:
    // 0, or 1 with the reason logged (a press with no button, a failed
    // screenshot).
    int run(const run_limits& limits);
    // One frame; false once the engine should stop.
    bool step_frame();
    long frames_run() const;

private:
    engine();
    struct impl;
    std::unique_ptr<impl> m;
};

}  // namespace platform
