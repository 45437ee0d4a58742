#pragma once
// The UI layer over Dear ImGui: context, touch-sized style and fonts, one
// frame per game frame, a registry of buttons by panel path, and whether a
// finger is on the UI.
//
// Game screens are ImGui code: they include <imgui.h> and call ImGui
// directly between begin_frame and end_frame. This header stays free of
// ImGui types so the rest of the engine and the models do not see them.
// Sizes the screens choose should be multiplied by `scale()`.
//
// Frame order: input.begin_frame(); ui::begin_frame(input, dt); the game's
// screens and touch widgets; ui::end_frame(); the renderer then calls
// ui::draw() as its overlay (see attach).
//
// Input: ImGui is fed from our input state, not from SDL, so touches,
// the mouse and injected events behave alike. ImGui's one pointer follows
// the first finger that began over a UI window; that finger and every other
// finger that begins over the UI are claimed (input_state::claim), so touch
// widgets and the game leave them alone. Fingers that began elsewhere never
// click UI. Without a finger on the UI the pointer is the mouse's hover
// position (desktop).
//
// Headless: init_headless gives a context with a display size set by hand
// and the fonts built; frames run and record the buttons shown, nothing is
// drawn. The script runner's `press` works the same either way.
// Threads: main thread only. There is one UI; init and shutdown pair up.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace platform {
class renderer;
class texture2d;
class window;
}  // namespace platform

namespace platform::ui {

struct config {
    glm::ivec2 screen{1280, 720};  // headless display size in pixels; a window reports its own
    float text_scale = 1.0f;       // the player's preference on top of the automatic size
    // Latin and Cyrillic; without it ImGui's built-in Latin-only font is used.
    std::filesystem::path font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

// Returns false (and logs why) if a UI already exists.
bool init_headless(const config& cfg = {});
// On the window's GL context (current on this thread); ImGui's SDL and GL
// back ends, with shaders that suit the context. False (logged) when a back
// end refuses or a UI already exists.
bool init(window& w, const config& cfg = {});
void shutdown();
bool initialized();
bool has_window();
// Headless only: a new display size, taken at the next begin_frame.
void set_screen_size(glm::ivec2 size);

// Installs ui::draw as the renderer's overlay; images (below) are drawn from
// this renderer's copies of their textures.
void attach(renderer& r);

// Starts ImGui's frame from `in` (and tells `in` the display size, so its
// pixel positions match the UI's). `dt` in seconds; non-positive is taken as
// a tiny step.
void begin_frame(input_state& in, float dt);
// Ends the frame and builds the draw data; presses that waited too long for
// their button are reported (take_failed_presses).
void end_frame();
// Draws the last frame's UI with GL; nothing headless.
void draw();

// Text height in pixels, from the display height and the player's text scale.
float font_size();
// Multiplier for sizes authored against a 16-pixel font.
float scale();
vec2 screen_size();

// --- buttons by panel path ("start/start_game", "game/ship_controls/panel/out") ---
// An ImGui button labelled `label`; true when clicked or when a press for
// `path` is pending. The path is the button's ImGui id, so equal labels on
// one screen are fine. size zero: fit the label.
bool button(std::string_view path, std::string_view label, vec2 size = vec2(0.0f));
// For screens that draw their own clickable item: registers `path` as shown
// this frame and returns true when a scripted press for it is due. Call it
// once per frame at the place the item is drawn, OR-ed with the item's click.
bool scripted(std::string_view path);
// Queues a click on `path` for the next frame. If no enabled button with that
// path is shown within k_press_patience frames, the press fails: it is logged
// as an error and handed out by take_failed_presses.
void press(std::string_view path);
constexpr int k_press_patience = 2;
struct failed_press {
    std::string path;
    std::string reason;  // "no button 'x' shown within 2 frames"
};
std::vector<failed_press> take_failed_presses();
// Whether `path` was shown in the last finished frame or so far in this one.
bool shown(std::string_view path);
// The path of the button that held the gamepad's (or keyboard's) focus in
// the last finished frame; empty when none did.
std::string focused();

// --- engine textures in ImGui ---
// `uv0` is the texture coordinate shown at the image's top-left corner and
// `uv1` the one at its bottom-right, in the texture's own coordinates (v up
// from its bottom row), so the defaults show the whole texture upright.
// With a GL renderer attached the texture's GPU copy is drawn: the one the
// renderer keeps for materials, uploaded again after texture2d::apply().
// Headless, or without a live GL renderer, a plain grey rectangle (times
// `tint`) stands in. The texture must outlive the frame's draw().
inline constexpr vec2 k_uv_top_left{0.0f, 1.0f};
inline constexpr vec2 k_uv_bottom_right{1.0f, 0.0f};
// An image item of `size` pixels at the cursor, like ImGui::Image.
void image(const texture2d& tex, vec2 size, vec2 uv0 = k_uv_top_left, vec2 uv1 = k_uv_bottom_right,
           vec4 tint = vec4(1.0f));
// The same painted into the current window's draw list over a screen
// rectangle (pixels, top-left origin) without taking layout space: for
// screens that draw their own widgets.
void draw_image(const texture2d& tex, vec2 min, vec2 max, vec2 uv0 = k_uv_top_left,
                vec2 uv1 = k_uv_bottom_right, vec4 tint = vec4(1.0f));
// A button showing the image, with `path` as its id and registered like
// button(): true when clicked or when a press for `path` is due. `size` is
// the image's; the style's frame padding goes round it.
bool image_button(std::string_view path, const texture2d& tex, vec2 size, vec2 uv0 = k_uv_top_left,
                  vec2 uv1 = k_uv_bottom_right, vec4 tint = vec4(1.0f));

// --- layers: what may lie over what ---
// Every window of a frame belongs to the layer current when it began. The
// rule the game keeps: while a modal screen (inventory, crafting, trees,
// shop, star map, settings, dialogs) is up, the HUD is neither drawn nor
// live, so nothing of it lies over the panel or takes its touches; banners
// and alerts keep to the reserved band along the top, which no panel of the
// other layers enters. The frame starts in the hud layer.
enum class layer { hud, modal, band, count };
void set_layer(layer l);
layer current_layer();
// A modal window was begun in the last finished frame or so far in this one.
bool modal_shown();
// The reserved band for banners and alerts: the top `band_height()` pixels.
float band_height();

// Touch-sized targets: 9 mm at the display's density (k_default_dpi when the
// display does not say), never too small for a line of text.
inline constexpr float k_default_dpi = 160.0f;
float min_touch_px();
// Headless or a display that does not report it: set by hand (0: unknown).
void set_display_dpi(float dpi);
// The display's density, k_default_dpi when unknown: for gestures measured
// in millimetres of finger travel.
float display_dpi();

// --- the layout audit: what tests read instead of pixels ---
struct layout_box {
    std::string name;  // the window's name, or what note_box was told
    layer in = layer::hud;
    vec2 min{0.0f}, max{0.0f};  // pixels, top-left origin
};
struct text_overflow {
    std::string where;  // window name or panel path
    std::string text;   // the label, empty when a window's content ran over
    float text_width = 0.0f;
    float box_width = 0.0f;
};
struct layout_report {
    std::vector<layout_box> boxes;
    std::vector<text_overflow> overflows;
    // Every text the frame drew, roughly one line of the screen each; only
    // while capture_texts(true).
    std::vector<std::string> texts;
};
// Tests turn it on to read what a screen says (a language switch must leave
// no old word on screen); off by default, as it costs a copy of every label.
void capture_texts(bool on);
// ImGui::End for a top-level window, keeping the capture going (ImGui ends
// its log with every top-level window).
void end_window();
// Texts drawn straight into a draw list tell the capture what they said.
void note_text(std::string_view text);
// The last finished frame's windows (top level, shown) and draw-list
// widgets, and every label found wider than its box: a button's label wider
// than the button, a window whose content runs past its right edge, and
// whatever screens check with fits().
const layout_report& last_layout();
// Where the button (or scripted item) `path` lay in the last finished frame,
// or so far in this one; `name` is the path. Pixels, top-left origin.
std::optional<layout_box> shown_box(std::string_view path);
// Widgets drawn straight into a draw list (touch buttons, bars) report their box.
void note_box(std::string_view name, vec2 min, vec2 max);
// Whether `text` fits `box_width` at the current font; a miss is recorded.
bool fits(std::string_view where, std::string_view text, float box_width);
// `text` cut to `box_width` with an ellipsis, on a UTF-8 character boundary.
std::string ellipsize(std::string_view text, float box_width);
// Draws `text` into the current window's draw list in the box, shrunk down
// to k_min_text_scale of the font and then ellipsized; a long press on the
// box shows the whole text. The label always fits, so it is not recorded.
inline constexpr float k_min_text_scale = 0.8f;
void text_in_box(std::string_view text, vec2 min, vec2 max, vec4 colour);

// --- touches on the UI ---
// The finger's touch lies over a UI window (this frame's or the last one's),
// or it began there and the UI holds it.
bool is_over_ui(int finger);
bool is_over_ui(vec2 pixels);

}  // namespace platform::ui
