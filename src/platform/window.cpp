// SDL window and GL context creation, event pumping, fullscreen toggling.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/input_sdl.h"
#include "platform/log.h"
#include "platform/window_native.h"

namespace platform {

namespace {

// One context to ask SDL for. `api` is what the window reports after success; the other fields
// become SDL's GL attributes.
struct attempt {
    gl_api api;
    int profile;
    int major;
    int minor;
};

// Order is preference: the first entry that yields a context wins, so GL 3.3 core is reached only
// after ES 3.0 has failed at each sample count.
constexpr attempt k_attempts[] = {
    {gl_api::gles3, SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
    {gl_api::gl33_core, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
};

// Makes the window and a context, trying each API in turn. On failure
// returns false with every reason joined.
bool create_window_and_context(const window_config& cfg, window::impl& w, std::string& why) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (cfg.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int width = std::clamp(cfg.width, 1, 16384);
    const int height = std::clamp(cfg.height, 1, 16384);
    // The multisample counts to try, best first; 0 always closes the list.
    std::vector<int> samples;
    // 8 gives 8, 4, 2 and then 0; 6 gives 6, 3, 0. Anything below 2, negative values included,
    // leaves only the 0.
    for (int n = std::min(cfg.msaa_samples, 16); n >= 2; n /= 2) samples.push_back(n);
    samples.push_back(0);
    // The API loop is the outer one, so ES 3.0 without multisampling is preferred to GL 3.3 core
    // with it.
    for (const attempt& a : k_attempts) {
        for (const int msaa : samples) {
            // SDL keeps these attributes globally and reads them when the window is created. They
            // are therefore set again before each SDL_CreateWindow, and a new sample count needs a
            // new window.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa > 0 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa);
            SDL_Window* sdl = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, width, height, flags);
            if (!sdl) {
                why += cat(" window: ", SDL_GetError(), ";");
                continue;
            }
            SDL_GLContext gl = SDL_GL_CreateContext(sdl);
            if (!gl) {
                // Only the last sample count records its context error, so `why` gets at most one
                // such reason per API. Window errors are added for every count.
                if (msaa == 0)
                    why +=
                        cat(a.api == gl_api::gles3 ? " GL ES 3.0: " : " GL 3.3 core: ", SDL_GetError(), ";");
                SDL_DestroyWindow(sdl);
                continue;
            }
            // glGetString needs a current context, and open() later sets the swap interval on this
            // same one.
            SDL_GL_MakeCurrent(sdl, gl);
            const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            // `w` is written only after success, so a failed round leaves it untouched for the
            // offscreen retry. From here on the window's destructor frees both handles.
            w.sdl = sdl;
            w.gl = gl;
            w.api = a.api;
            w.version = version ? version : "";
            w.fullscreen = cfg.fullscreen;
            int got = 0;
            // Stores the count the driver granted, which may differ from the one asked for. It
            // stays 0 without multisampling or when the query fails.
            if (msaa > 0 && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got) == 0) w.msaa_samples = got;
            return true;
        }
    }
    return false;
}

}  // namespace

window::window(std::unique_ptr<impl> p) : m(std::move(p)) {}

// Tears down in reverse: the context before its window, and the open pads before the controller
// subsystem that serves them.
window::~window() {
    if (m->gl) SDL_GL_DeleteContext(m->gl);
    if (m->sdl) SDL_DestroyWindow(m->sdl);
    input_close_sdl_pads();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Tries the normal video driver, then the offscreen one if allowed, gathering reasons from both in
// `why`. No window object exists until success, so the failure paths must shut video down
// themselves.
std::unique_ptr<window> window::open(const window_config& cfg, std::string* error) {
    const auto fail = [&](std::string why) -> std::unique_ptr<window> {
        log_error(cat("window: ", why));
        if (error) *error = std::move(why);
        return nullptr;
    };
    input_configure_sdl_hints();
    auto w = std::make_unique<impl>();
    std::string why;
    bool ok = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        ok = create_window_and_context(cfg, *w, why);
        // SDL counts subsystem starts. Without this quit the next init would keep the current
        // driver and ignore the offscreen hint.
        if (!ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
        why = cat(" video: ", SDL_GetError(), ";");
    }
    if (!ok && cfg.allow_offscreen) {
        // Override: SDL_VIDEODRIVER in the environment would win over a plain hint.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            ok = create_window_and_context(cfg, *w, why);
            if (!ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            why += cat(" offscreen video: ", SDL_GetError(), ";");
        }
        // The hint is needed only during init; left in place it would force a later open()
        // offscreen too.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (!ok) return fail("cannot open a window with a GL context:" + why);

    // Gamepads: SDL reports the ones plugged in as added, then any plugged later.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        log_warning(cat("window: no gamepads: ", SDL_GetError()));
    // SDL may return null here, which std::string must not be built from. offscreen() compares
    // this stored name.
    const char* driver = SDL_GetCurrentVideoDriver();
    w->driver = driver ? driver : "";
    // Adaptive vsync where offered, plain vsync otherwise.
    if (cfg.vsync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    // The constructor is private, so std::make_unique cannot reach it.
    auto result = std::unique_ptr<window>(new window(std::move(w)));
    log_info(cat("window: ", result->size().x, "x", result->size().y, " (", result->drawable_size().x, "x",
                 result->drawable_size().y, " pixels), ", result->gl_version(), ", video driver ",
                 result->video_driver(), ", ", result->msaa_samples(), "x multisampling"));
    return result;
}

bool window::pump_events(input_state* input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Copied for each event, so adding or removing a handler takes effect from the next event;
        // one removed midway may still get the current event.
        const auto handlers = m->handlers;  // a handler may remove itself
        for (const auto& h : handlers) h.fn(e);
        if (e.type == SDL_QUIT) m->close = true;
        // SDL_QUIT comes by itself only when the last window closes, so this window's own close
        // button is checked by id.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
            e.window.windowID == SDL_GetWindowID(m->sdl))
            m->close = true;
        // Key repeats are skipped, or holding F11 would keep flipping the mode.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat)
            set_fullscreen(!m->fullscreen);
        if (input) input_feed_sdl_event(*input, e);
    }
    return !m->close;
}

bool window::close_requested() const {
    return m->close;
}
void window::request_close() {
    m->close = true;
}

void window::present() {
    SDL_GL_SwapWindow(m->sdl);
}

glm::ivec2 window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m->sdl, &w, &h);
    return {w, h};
}

glm::ivec2 window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m->sdl, &w, &h);
    return {w, h};
}

// A 1280-unit window with 2560 pixels gives 2. Zero width gives 1 instead of dividing by zero.
float window::pixel_ratio() const {
    const auto s = size();
    const auto d = drawable_size();
    return s.x > 0 ? float(d.x) / float(s.x) : 1.0f;
}

// A ratio above 1.01 is taken as the OS scaling the window. Otherwise dpi decides: 144 gives 1.5,
// 72 is raised to 1, and 480 is capped at 4.
float window::ui_scale() const {
    const float ratio = pixel_ratio();
    if (ratio > 1.01f) return ratio;
    float ddpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(m->sdl);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
        return std::clamp(ddpi / 96.0f, 1.0f, 4.0f);
    return 1.0f;
}

bool window::fullscreen() const {
    return m->fullscreen;
}

// The flag changes only once SDL agrees, so after a failure the next F11 tries the same switch
// again.
void window::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(m->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_warning(cat("window: cannot ", on ? "enter" : "leave", " fullscreen: ", SDL_GetError()));
        return;
    }
    m->fullscreen = on;
}

void window::set_title(std::string_view title) {
    // A string_view need not end in a null character, so it is copied for SDL's C string.
    SDL_SetWindowTitle(m->sdl, std::string(title).c_str());
}

gl_api window::api() const {
    return m->api;
}
const std::string& window::gl_version() const {
    return m->version;
}
const std::string& window::video_driver() const {
    return m->driver;
}
int window::msaa_samples() const {
    return m->msaa_samples;
}

// Ids count up from 1 and are not reused, so removing with an old id cannot hit a newer handler.
int add_event_handler(window& w, sdl_event_handler fn) {
    auto& n = w.native();
    const int id = n.next_handler++;
    n.handlers.push_back({id, std::move(fn)});
    return id;
}

void remove_event_handler(window& w, int id) {
    std::erase_if(w.native().handlers, [id](const window::impl::handler& h) { return h.id == id; });
}

}  // namespace platform
