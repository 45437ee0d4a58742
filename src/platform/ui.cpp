#include "platform/ui.h"

#include <GLES3/gl3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <memory>

#include "platform/log.h"
#include "platform/ui_native.h"
#include "platform/ui_private.h"

namespace platform::ui {

namespace {

struct pending_press {
    std::string path;
    bool armed = false;  // queued before the current frame began
    int frames_waited = 0;
    bool seen_disabled = false;
};

struct ui_state {
    ImGuiContext* context = nullptr;
    config cfg;
    SDL_Window* window = nullptr;  // null when headless
    bool text_input_on = false;
    glm::ivec2 screen{1280, 720};
    float built_font_px = 0.0f;
    float pixel_ratio = 1.0f;  // drawable pixels per window unit
    float built_ratio = 0.0f;
    bool in_frame = false;

    // The finger ImGui's pointer follows, if any.
    int pointer_finger = -1;
    touch_source pointer_source = touch_source::injected;
    int64_t pointer_id = 0;
    const input_state* input = nullptr;  // the frame's input, for is_over_ui

    std::vector<std::string> shown_now, shown_last;
    std::string focus_now, focus_last;  // the button with the keyboard/gamepad focus
    // Where each shown path's item lay (the item drawn last when it registered).
    std::vector<layout_box> shown_boxes_now, shown_boxes_last;
    std::vector<pending_press> presses;
    std::vector<failed_press> failed;
};

std::unique_ptr<ui_state> g_ui;

// What input claims are made for; the address is the owner's identity.
constexpr char k_claim_owner = 0;

bool contains(const std::vector<std::string>& list, std::string_view s) {
    return std::ranges::find(list, s) != list.end();
}

// Whether `p` lies over a window that takes input. Before NewFrame the
// Active flags are the last frame's; during a frame a window not yet drawn
// is judged by WasActive (the last frame).
bool over_window(ImVec2 p) {
    ImGuiContext& ctx = *g_ui->context;
    const ImVec2 pad = ctx.Style.TouchExtraPadding;
    for (ImGuiWindow* w : ctx.Windows) {
        if (!(w->Active || w->WasActive) || w->Hidden || w->IsFallbackWindow) continue;
        if (w->Flags & ImGuiWindowFlags_NoMouseInputs) continue;
        ImRect r = w->OuterRectClipped;
        r.Expand(pad);
        if (r.Contains(p)) return true;
    }
    return false;
}

void setup_context(const config& cfg) {
    g_ui = std::make_unique<ui_state>();
    g_ui->cfg = cfg;
    g_ui->screen = glm::max(cfg.screen, glm::ivec2(1));
    g_ui->context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // screens are laid out by code, nothing to remember
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_IsTouchScreen;
}

void map_keys(ImGuiIO& io) {
    const auto idx = [](key k) { return static_cast<int>(k); };
    io.KeyMap[ImGuiKey_Tab] = idx(key::tab);
    io.KeyMap[ImGuiKey_LeftArrow] = idx(key::left);
    io.KeyMap[ImGuiKey_RightArrow] = idx(key::right);
    io.KeyMap[ImGuiKey_UpArrow] = idx(key::up);
    io.KeyMap[ImGuiKey_DownArrow] = idx(key::down);
    io.KeyMap[ImGuiKey_PageUp] = idx(key::page_up);
    io.KeyMap[ImGuiKey_PageDown] = idx(key::page_down);
    io.KeyMap[ImGuiKey_Home] = idx(key::home);
    io.KeyMap[ImGuiKey_End] = idx(key::end);
    io.KeyMap[ImGuiKey_Insert] = idx(key::insert);
    io.KeyMap[ImGuiKey_Delete] = idx(key::delete_key);
    io.KeyMap[ImGuiKey_Backspace] = idx(key::backspace);
    io.KeyMap[ImGuiKey_Space] = idx(key::space);
    io.KeyMap[ImGuiKey_Enter] = idx(key::enter);
    io.KeyMap[ImGuiKey_Escape] = idx(key::escape);
    io.KeyMap[ImGuiKey_KeyPadEnter] = idx(key::keypad_enter);
    io.KeyMap[ImGuiKey_A] = idx(key::a);
    io.KeyMap[ImGuiKey_C] = idx(key::c);
    io.KeyMap[ImGuiKey_V] = idx(key::v);
    io.KeyMap[ImGuiKey_X] = idx(key::x);
    io.KeyMap[ImGuiKey_Y] = idx(key::y);
    io.KeyMap[ImGuiKey_Z] = idx(key::z);
}

// Fonts and style follow the display height; rebuilt only when the text
// size actually changes (a resize, the player's text scale).
void refresh_fonts() {
    const float px = detail::font_size_for(g_ui->screen, g_ui->cfg.text_scale);
    const float ratio = g_ui->pixel_ratio;
    if (px == g_ui->built_font_px && ratio == g_ui->built_ratio) return;
    const bool rebuild_texture = g_ui->window && g_ui->built_font_px > 0.0f;
    if (rebuild_texture) ImGui_ImplOpenGL3_DestroyFontsTexture();
    // Rasterised at the drawable's pixel size, drawn at the window's.
    detail::build_fonts(g_ui->cfg, px * ratio);
    ImGui::GetIO().FontGlobalScale = 1.0f / ratio;
    if (rebuild_texture) ImGui_ImplOpenGL3_CreateFontsTexture();
    detail::apply_touch_style(px / 16.0f);
    g_ui->built_font_px = px;
    g_ui->built_ratio = ratio;
}

// Chooses the finger ImGui follows and claims every finger that begins on
// the UI, then hands pointer, keys, wheel and text to ImGui.
void feed_io(input_state& in, ImGuiIO& io) {
    for (const touch& t : in.touches()) {
        if (t.phase == touch_phase::began && over_window(ImVec2(t.position.x, t.position.y)))
            in.claim(t.finger, &k_claim_owner);
    }
    const touch* pointer = nullptr;
    if (g_ui->pointer_finger >= 0) {
        const touch* t = in.find_touch(g_ui->pointer_finger);
        if (t && t->source == g_ui->pointer_source && t->id == g_ui->pointer_id) pointer = t;
    }
    if (!pointer) {
        g_ui->pointer_finger = -1;
        for (const touch& t : in.touches()) {
            if (t.phase == touch_phase::began && in.claimed_by(t.finger) == &k_claim_owner) {
                pointer = &t;
                g_ui->pointer_finger = t.finger;
                g_ui->pointer_source = t.source;
                g_ui->pointer_id = t.id;
                break;
            }
        }
    }
    if (pointer) {
        // A canceled touch lets go off-screen so that it clicks nothing.
        io.MousePos = pointer->phase == touch_phase::canceled
                          ? ImVec2(-FLT_MAX, -FLT_MAX)
                          : ImVec2(pointer->position.x, pointer->position.y);
        io.MouseDown[0] = pointer->active();
    } else {
        const auto hover = in.mouse_position();
        const bool mouse_finger_busy = std::ranges::any_of(
            in.touches(), [](const touch& t) { return t.source == touch_source::mouse && t.active(); });
        // While the mouse drags a widget elsewhere it must not hover the UI.
        io.MousePos = hover && !mouse_finger_busy ? ImVec2(hover->x, hover->y) : ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = false;
    }
    for (int b = 1; b < 5; ++b) io.MouseDown[b] = false;
    // A gamepad moves through the menus with ImGui's own navigation.
    for (float& v : io.NavInputs) v = 0.0f;
    if (in.pad_connected()) {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
        const auto held = [&in](pad_button b) { return in.pad_held(b) ? 1.0f : 0.0f; };
        io.NavInputs[ImGuiNavInput_Activate] = held(pad_button::a);
        io.NavInputs[ImGuiNavInput_Cancel] = held(pad_button::b);
        io.NavInputs[ImGuiNavInput_DpadUp] = held(pad_button::dpad_up);
        io.NavInputs[ImGuiNavInput_DpadDown] = held(pad_button::dpad_down);
        io.NavInputs[ImGuiNavInput_DpadLeft] = held(pad_button::dpad_left);
        io.NavInputs[ImGuiNavInput_DpadRight] = held(pad_button::dpad_right);
        io.NavInputs[ImGuiNavInput_LStickLeft] = std::max(0.0f, -in.pad_value(pad_axis::left_x));
        io.NavInputs[ImGuiNavInput_LStickRight] = std::max(0.0f, in.pad_value(pad_axis::left_x));
        io.NavInputs[ImGuiNavInput_LStickUp] = std::max(0.0f, in.pad_value(pad_axis::left_y));
        io.NavInputs[ImGuiNavInput_LStickDown] = std::max(0.0f, -in.pad_value(pad_axis::left_y));
    } else {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    }
    io.MouseWheel = in.wheel().y;
    io.MouseWheelH = in.wheel().x;

    for (bool& down : io.KeysDown) down = false;
    for (int k = 0; k < static_cast<int>(key::count); ++k) io.KeysDown[k] = in.key_held(static_cast<key>(k));
    io.KeyShift = in.key_held(key::left_shift) || in.key_held(key::right_shift);
    io.KeyCtrl = in.key_held(key::left_ctrl) || in.key_held(key::right_ctrl);
    io.KeyAlt = in.key_held(key::left_alt) || in.key_held(key::right_alt);
    io.KeySuper = false;
    if (!in.text().empty()) io.AddInputCharactersUTF8(in.text().c_str());
}

}  // namespace

bool init_headless(const config& cfg) {
    if (g_ui) {
        log_error("ui: init_headless: the UI is already running");
        return false;
    }
    setup_context(cfg);
    map_keys(ImGui::GetIO());
    refresh_fonts();
    return true;
}

bool init_window(SDL_Window* window, void* gl_context, const char* glsl_version, float pixel_ratio,
                 const config& cfg) {
    if (g_ui) {
        log_error("ui: init_window: the UI is already running");
        return false;
    }
    if (!window) {
        log_error("ui: init_window: no window");
        return false;
    }
    setup_context(cfg);
    g_ui->window = window;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, gl_context)) {
        log_error("ui: init_window: the SDL back end refused the window");
        shutdown();
        return false;
    }
    g_ui->pixel_ratio = std::clamp(pixel_ratio, 1.0f, 4.0f);
    const char* glsl = glsl_version ? glsl_version : "#version 300 es";
    if (!ImGui_ImplOpenGL3_Init(glsl)) {
        log_error(cat("ui: init_window: the GL back end refused '", glsl, "'"));
        ImGui_ImplSDL2_Shutdown();
        g_ui->window = nullptr;
        shutdown();
        return false;
    }
    map_keys(ImGui::GetIO());  // after the SDL back end, which maps its own scancodes
    // SDL starts desktop text input by default; it is turned on only while a
    // text field has focus (that is what raises a phone's keyboard).
    SDL_StopTextInput();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    g_ui->screen = glm::max(glm::ivec2(w, h), glm::ivec2(1));
    refresh_fonts();
    log_info(cat("ui: ImGui ", IMGUI_VERSION, " on the window, shaders '", glsl, "', text ",
                 g_ui->built_font_px, " px"));
    return true;
}

void shutdown() {
    if (!g_ui) return;
    ImGui::SetCurrentContext(g_ui->context);
    if (g_ui->in_frame) ImGui::EndFrame();
    if (g_ui->window) {
        if (g_ui->text_input_on) SDL_StopTextInput();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(g_ui->context);
    g_ui.reset();
}

bool initialized() {
    return g_ui != nullptr;
}
bool has_window() {
    return g_ui && g_ui->window;
}

void set_screen_size(glm::ivec2 size) {
    if (g_ui && !g_ui->window) g_ui->screen = glm::max(size, glm::ivec2(1));
}

void begin_frame(input_state& in, float dt) {
    if (!g_ui) {
        log_error("ui: begin_frame before init");
        return;
    }
    ImGui::SetCurrentContext(g_ui->context);
    if (g_ui->in_frame) {
        log_warning("ui: begin_frame without end_frame; the open frame is dropped");
        ImGui::EndFrame();
        g_ui->in_frame = false;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (g_ui->window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(g_ui->window, &w, &h);
        g_ui->screen = glm::max(glm::ivec2(w, h), glm::ivec2(1));
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(g_ui->window, &dw, &dh);
        if (w > 0 && dw > 0)
            g_ui->pixel_ratio = std::clamp(static_cast<float>(dw) / static_cast<float>(w), 1.0f, 4.0f);
    }
    in.set_screen_size(g_ui->screen.x, g_ui->screen.y);
    refresh_fonts();
    if (g_ui->window) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();  // display size, framebuffer scale, cursor; pointer set below
    }
    io.DisplaySize = ImVec2(static_cast<float>(g_ui->screen.x), static_cast<float>(g_ui->screen.y));
    io.DeltaTime = std::max(dt, 1e-4f);
    feed_io(in, io);
    g_ui->input = &in;

    for (pending_press& p : g_ui->presses) p.armed = true;
    g_ui->shown_now.clear();
    g_ui->shown_boxes_now.clear();
    ImGui::NewFrame();
    g_ui->in_frame = true;
    detail::layout_begin_frame();
}

void end_frame() {
    if (!g_ui || !g_ui->in_frame) {
        log_error("ui: end_frame without begin_frame");
        return;
    }
    ImGui::SetCurrentContext(g_ui->context);
    detail::layout_end_frame();
    ImGui::Render();
    g_ui->in_frame = false;

    // The phone keyboard comes up while a text field has focus.
    const bool want_text = ImGui::GetIO().WantTextInput;
    if (g_ui->window && want_text != g_ui->text_input_on) {
        want_text ? SDL_StartTextInput() : SDL_StopTextInput();
        g_ui->text_input_on = want_text;
    }

    std::erase_if(g_ui->presses, [](pending_press& p) {
        if (!p.armed) return false;
        if (++p.frames_waited < k_press_patience) return false;
        failed_press f;
        f.path = p.path;
        f.reason = p.seen_disabled
                       ? cat("button '", p.path, "' is shown but disabled")
                       : cat("no button '", p.path, "' shown within ", k_press_patience, " frames");
        log_error(cat("ui: press: ", f.reason));
        g_ui->failed.push_back(std::move(f));
        return true;
    });
    g_ui->shown_last.swap(g_ui->shown_now);
    g_ui->shown_now.clear();
    g_ui->focus_last = std::move(g_ui->focus_now);
    g_ui->focus_now.clear();
    g_ui->shown_boxes_last.swap(g_ui->shown_boxes_now);
    g_ui->shown_boxes_now.clear();
}

void draw() {
    if (!g_ui || !g_ui->window) return;
    ImGui::SetCurrentContext(g_ui->context);
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return;
    ImGui_ImplOpenGL3_RenderDrawData(data);
    // ImGui's GL back end is built for desktop GL and, on an ES context,
    // queries state ES lacks (polygon mode); the INVALID_ENUM it leaves must
    // not be read later as a failure of the renderer's own calls.
    while (glGetError() != GL_NO_ERROR) {
    }
}

bool detail::in_frame() {
    return g_ui && g_ui->in_frame;
}

float font_size() {
    return g_ui ? g_ui->built_font_px : 16.0f;
}
float scale() {
    return font_size() / 16.0f;
}
vec2 screen_size() {
    return g_ui ? vec2(g_ui->screen) : vec2(0.0f);
}

bool scripted(std::string_view path) {
    if (!g_ui || !g_ui->in_frame) return false;
    if (ImGui::IsItemFocused()) g_ui->focus_now = std::string(path);
    if (!contains(g_ui->shown_now, path)) {
        g_ui->shown_now.emplace_back(path);
        const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
        g_ui->shown_boxes_now.push_back({std::string(path), current_layer(), {lo.x, lo.y}, {hi.x, hi.y}});
    }
    auto it = std::ranges::find_if(g_ui->presses,
                                   [path](const pending_press& p) { return p.armed && p.path == path; });
    if (it == g_ui->presses.end()) return false;
    // A disabled button cannot be clicked by the player, nor by a script.
    if (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) {
        it->seen_disabled = true;
        return false;
    }
    g_ui->presses.erase(it);
    return true;
}

bool button(std::string_view path, std::string_view label, vec2 size) {
    if (!g_ui || !g_ui->in_frame) {
        log_error(cat("ui: button '", path, "' outside a UI frame"));
        return false;
    }
    ImGui::PushID(path.data(), path.data() + path.size());
    const std::string text(label);
    bool clicked = ImGui::Button(text.c_str(), ImVec2(size.x, size.y));
    ImGui::PopID();
    // ImGui clips a label at the frame; half the padding each side still reads as a margin.
    if (size.x > 0.0f) fits(path, text, size.x - ImGui::GetStyle().FramePadding.x);
    // Always asked, so that the press is consumed on the frame it is due.
    const bool scripted_click = scripted(path);
    return clicked || scripted_click;
}

void press(std::string_view path) {
    if (!g_ui) {
        log_error(cat("ui: press '", path, "' before the UI exists"));
        return;
    }
    pending_press p;
    p.path = std::string(path);
    g_ui->presses.push_back(std::move(p));
}

std::vector<failed_press> take_failed_presses() {
    if (!g_ui) return {};
    std::vector<failed_press> out;
    out.swap(g_ui->failed);
    return out;
}

std::string focused() {
    return g_ui ? g_ui->focus_last : std::string();
}

bool shown(std::string_view path) {
    return g_ui && (contains(g_ui->shown_now, path) || contains(g_ui->shown_last, path));
}

std::optional<layout_box> shown_box(std::string_view path) {
    if (!g_ui) return std::nullopt;
    for (const auto* boxes : {&g_ui->shown_boxes_last, &g_ui->shown_boxes_now}) {
        auto it = std::ranges::find_if(*boxes, [path](const layout_box& b) { return b.name == path; });
        if (it != boxes->end()) return *it;
    }
    return std::nullopt;
}

bool is_over_ui(vec2 pixels) {
    if (!g_ui) return false;
    ImGui::SetCurrentContext(g_ui->context);
    return over_window(ImVec2(pixels.x, pixels.y));
}

bool is_over_ui(int finger) {
    if (!g_ui || !g_ui->input) return false;
    const touch* t = g_ui->input->find_touch(finger);
    if (!t) return false;
    return g_ui->input->claimed_by(finger) == &k_claim_owner || is_over_ui(t->position);
}

}  // namespace platform::ui
