/*
 * Builds the platform services and drives them frame by frame. create picks a windowed or a
 * headless set, and run stores the limits and repeats step_frame until it returns false. A frame
 * applies script events, then runs the UI, steps the scene, renders and checks any screenshots.
 * State shared between these steps lives in impl, where fail records an error by setting both the
 * exit code and the quit flag.
 */
#include "platform/engine.h"

#include <chrono>
#include <fstream>
#include <iomanip>

#include "platform/audio.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/web_stats.h"
#endif

namespace platform {

struct engine::impl {
    std::unique_ptr<window> win;
    std::unique_ptr<renderer> gfx;
    input_state input;
    std::unique_ptr<audio_device> audio;
    // The scene goes before the services its components use.
    std::unique_ptr<scene> world;
    std::unique_ptr<physics_world> physics;
    std::unique_ptr<clock> frame_clock;
    frame_pacer pacer;
    std::function<void()> draw_ui;
    std::vector<std::string> shader_errors;

    std::optional<script_player> script;
    // Without a value the run has no frame limit.
    std::optional<long> frame_limit;
    std::string final_screenshot;
    // Counts finished frames, so during a frame it is also that frame's zero-based number.
    long frames = 0;
    bool quit = false;
    int exit_code = 0;
    // Screenshots asked for by the script, checked after the frame that wrote them.
    std::vector<std::string> pending_shots;
    // Open only when frame times were asked for, and step_frame uses that as the switch for
    // writing them.
    std::ofstream frame_times;

    ~impl() {
        // Components may talk to the audio device and physics while dying.
        physics.reset();
        world.reset();
        // Runs while the window and renderer still exist, since members are destroyed after this
        // body. The check matters when create gives up before the UI has started.
        if (ui::initialized()) ui::shutdown();
    }

    void apply_script(double now);
    // Only marks the run as failed; the caller goes on until the quit flag is next tested, so
    // several failures in one frame are all logged.
    void fail(const std::string& why) {
        log_error(why);
        exit_code = 1;
        quit = true;
    }
};

engine::engine() : m(std::make_unique<impl>()) {}
// Defined here because unique_ptr needs the complete impl type to destroy it.
engine::~engine() = default;

std::unique_ptr<engine> engine::create(const engine_config& cfg, std::string* error) {
    std::unique_ptr<engine> e(new engine());
    impl& m = *e->m;
    // Returning nullptr lets each failure be a single return statement. The half-built engine is
    // then destroyed with e, and a null error pointer is accepted.
    auto set_error = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };

    // No window is created on this path, and the missing window is what headless() and the
    // screenshot checks look at later.
    if (cfg.headless) {
        m.gfx = make_null_renderer({cfg.width, cfg.height});
        ui::config ui_cfg;
        ui_cfg.screen = {cfg.width, cfg.height};
        if (!ui::init_headless(ui_cfg)) return set_error("cannot start the UI");
        m.frame_clock = std::make_unique<manual_clock>();
    } else {
        window_config wc;
        wc.title = cfg.title;
        wc.width = cfg.width;
        wc.height = cfg.height;
        wc.allow_offscreen = cfg.allow_offscreen;
        wc.msaa_samples = cfg.msaa_samples;
        std::string why;
        m.win = window::open(wc, &why);
        if (!m.win) return set_error("cannot open a window: " + why);
        m.gfx = make_gl_renderer(*m.win, &why);
        if (!m.gfx) return set_error("cannot draw in the window: " + why);
        if (!ui::init(*m.win)) return set_error("cannot start the UI on the window");
        // A fixed step keeps the window but uses the same clock type as a headless run, so real
        // time does not drive the frames.
        if (cfg.fixed_step)
            m.frame_clock = std::make_unique<manual_clock>();
        else
            m.frame_clock = std::make_unique<real_clock>();
    }
    // Needs both the renderer and a started UI, which each branch above has provided.
    ui::attach(*m.gfx);
    // Reported with the other data files by the caller, so one start lists
    // every broken file.
    m.shader_errors = m.gfx->load_shaders();

    audio_device_options ao;
    ao.headless = cfg.headless;
    m.audio = std::make_unique<audio_device>(ao);
    m.world = std::make_unique<scene>();
    // The scene must exist before the audio system can join it and before physics can be built on
    // it.
    m.world->add_system(*m.audio);
    m.physics = std::make_unique<physics_world>(*m.world);
    return e;
}

bool engine::headless() const {
    return m->win == nullptr;
}
const std::vector<std::string>& engine::shader_errors() const {
    return m->shader_errors;
}
scene& engine::world() {
    return *m->world;
}
renderer& engine::gfx() {
    return *m->gfx;
}
input_state& engine::input() {
    return m->input;
}
audio_device& engine::audio() {
    return *m->audio;
}
physics_world& engine::physics() {
    return *m->physics;
}
// Null in a headless engine.
window* engine::main_window() {
    return m->win.get();
}
void engine::set_ui(std::function<void()> draw_ui) {
    m->draw_ui = std::move(draw_ui);
}
long engine::frames_run() const {
    return m->frames;
}

void engine::impl::apply_script(double now) {
    if (!script) return;
    // Each break leaves only the switch, so events due at the same time are still applied after a
    // quit or a failure. step_frame then stops before drawing.
    for (const script_event& e : script->due(now)) {
        switch (e.what) {
            case script_event::kind::key_down:
            case script_event::kind::key_up:
                if (!input.inject_key(e.name, e.what == script_event::kind::key_down))
                    fail(cat("script line ", e.line, ": unknown key '", e.name, "'"));
                break;
            case script_event::kind::touch: {
                // Indexed by the script's own phase value, so this order must match that enum: 0
                // began, 1 moved, 2 ended.
                static constexpr touch_phase phases[] = {touch_phase::began, touch_phase::moved,
                                                         touch_phase::ended};
                touch_phase phase = phases[static_cast<int>(e.phase)];
                if (e.has_position)
                    input.inject_touch(e.finger, phase, e.x, e.y);
                else
                    input.inject_touch(e.finger, phase);
                break;
            }
            case script_event::kind::press:
                // A press that fails is not noticed here; step_frame collects those after the UI
                // frame has ended.
                ui::press(e.name);
                break;
            case script_event::kind::screenshot:
                if (!win) {
                    fail(cat("script line ", e.line,
                             ": a screenshot needs a window (run without --headless)"));
                    break;
                }
                // This only places the request. The picture comes with this frame's render, so the
                // name is kept for the check at the end of the frame.
                gfx->request_screenshot(e.name);
                pending_shots.push_back(e.name);
                break;
            case script_event::kind::quit:
                quit = true;
                break;
            case script_event::kind::count:
                break;
        }
    }
}

// Runs one frame and returns whether another should follow. A script quit or a closed window ends
// it before anything is drawn.
bool engine::step_frame() {
    impl& s = *m;
    if (s.quit) return false;
    const auto frame_start = std::chrono::steady_clock::now();
    // A script is a run's only input: the window's devices and its focus
    // (another window taking it cancels every held key) never reach the
    // game, or the same script would end differently from run to run.
    if (s.win && !s.win->pump_events(s.script ? nullptr : &s.input)) return false;

    // Script times are compared with the scene's time, not the wall clock. Events go in before
    // input.begin_frame so that this frame can see them.
    s.apply_script(s.world->time().time);
    if (s.quit) return false;
    // frames has not been raised yet: with a limit of 3 the last frame is the one where frames is
    // 2.
    const bool last = s.frame_limit && s.frames + 1 >= *s.frame_limit;
    if (last && !s.final_screenshot.empty()) {
        if (!s.win) {
            s.fail("--screenshot needs a window (run without --headless)");
            return false;
        }
        s.gfx->request_screenshot(s.final_screenshot);
        s.pending_shots.push_back(s.final_screenshot);
    }

    const float dt = s.frame_clock->tick();
    // Input comes first because the UI reads it. The scene steps between the UI's begin and end,
    // so code run by that step falls inside the UI frame.
    s.input.begin_frame();
    ui::begin_frame(s.input, dt);
    if (s.draw_ui) s.draw_ui();
    s.world->step(dt);
    ui::end_frame();
    s.gfx->render(*s.world);
    const render_stats& drawn = s.gfx->stats();
    log_debug(cat("frame ", s.frames, ": ", drawn.draws, " draw calls, ", drawn.triangles, " triangles"));
    if (s.frame_times.is_open()) {
        // Covers event handling through rendering, but not present or the pacer's wait, so the
        // figure shows work rather than waiting.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frame_start).count();
        s.frame_times << s.frames << ',' << std::fixed << std::setprecision(3) << ms << '\n';
    }
    if (s.win) s.win->present();
#ifndef __EMSCRIPTEN__
    // The browser paces frames itself (the frame callback).
    if (s.win || s.frame_times.is_open()) s.pacer.wait();
#endif
    ++s.frames;

    for (const auto& failed : ui::take_failed_presses()) s.fail("script: " + failed.reason);
    if (!s.pending_shots.empty()) {
        // Read only after render has had the chance to write the file. A missing result counts as
        // a failure just like a negative one.
        const auto& result = s.gfx->screenshot_result();
        if (!result || !*result) s.fail("cannot write the screenshot " + s.pending_shots.back());
        s.pending_shots.clear();
    }
    // Set after the checks above, so the last frame is drawn in full and its failures still reach
    // the exit code.
    if (last) s.quit = true;
    return !s.quit;
}

int engine::run(const run_limits& limits) {
    m->frame_limit = limits.frames;
    m->final_screenshot = limits.final_screenshot;
    // An empty script leaves the player unset, and the window's devices then drive the input.
    if (!limits.script.empty()) m->script.emplace(limits.script);
    if (!limits.frame_times.empty()) {
        m->frame_times.open(limits.frame_times, std::ios::trunc);
        // An unwritable file ends the run with code 1 before any frame.
        if (!m->frame_times) {
            log_error("cannot write the frame times " + limits.frame_times);
            return 1;
        }
        m->frame_times << "frame,ms\n";
    }
    // A limit of zero runs no frame, though a requested frame time file already has its header.
    if (m->frame_limit && *m->frame_limit == 0) return 0;
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: one frame per frame callback. The stack
    // below stays as it is (nothing returns from here), so what the caller
    // built lives on while the page does.
    emscripten_set_main_loop_arg(
        [](void* self) {
            // A lambda without captures converts to the plain callback pointer Emscripten expects,
            // and the engine arrives through self.
            const double start = emscripten_get_now();
            const bool go_on = static_cast<engine*>(self)->step_frame();
            web_stats_frame(emscripten_get_now() - start);
            if (!go_on) emscripten_cancel_main_loop();
        },
        this, 0, 1);
#endif
    // The work happens in the condition. Afterwards the exit code is 1 if fail ran and 0
    // otherwise.
    while (step_frame()) {
    }
    return m->exit_code;
}

}  // namespace platform
