#pragma once
// Per-frame input: touches, keys, mouse wheel and typed text.
//
// Events come from the window (SDL, see input_sdl.h) or are injected by
// tests and the script runner; both go into one queue that `begin_frame`
// applies, so what a frame sees never changes while it runs.
//
// Touches. Every finger down gets a small slot number (0, 1, 2...), the
// lowest free one; a slot is freed the frame after its touch ended or was
// canceled, then reused. On desktop the mouse's left button is a finger like
// any other; the system's own touch-to-mouse and mouse-to-touch emulation is
// turned off so that no gesture arrives twice.
// A finger that goes down and up within one frame is still seen: it begins
// this frame and ends the next (the same holds for a key pressed and released
// within one frame), so a tap never gets lost between two frames.
//
// Coordinates: pixels from the top-left corner of the screen, and the same
// position normalised to 0..1 of the screen size.
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace platform {

enum class touch_phase { began, moved, stationary, ended, canceled, count };

std::string_view touch_phase_name(touch_phase phase);

// Keys by position in this table; `key_name` gives the name used in scripts
// and key bindings ("W", "Space", "LeftShift", "F11", "Escape"...).
// clang-format off
enum class key {
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    num_0, num_1, num_2, num_3, num_4, num_5, num_6, num_7, num_8, num_9,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    space, enter, escape, tab, backspace, delete_key, insert, home, end, page_up, page_down,
    left, right, up, down,
    left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt,
    minus, equals, left_bracket, right_bracket, semicolon, apostrophe, comma, period, slash, backslash, grave,
    keypad_enter,
    count
};
// clang-format on

std::string_view key_name(key k);
// Case-insensitive ("w" finds W); none for an unknown name.
std::optional<key> key_from_name(std::string_view name);

// A gamepad's controls by position (SDL's game-controller layout: A at the
// bottom of the face buttons). Axes run -1..1 with y up; triggers 0..1.
enum class pad_button {
    a,
    b,
    x,
    y,
    back,
    guide,
    start,
    left_stick,
    right_stick,
    left_shoulder,
    right_shoulder,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    count
};
enum class pad_axis { left_x, left_y, right_x, right_y, left_trigger, right_trigger, count };

// Where a touch comes from; with `id` it names one finger of one source.
enum class touch_source { mouse, device, injected, count };

struct touch {
    int finger = -1;  // slot
    touch_phase phase = touch_phase::began;
    vec2 position{0.0f};    // pixels
    vec2 position01{0.0f};  // 0..1 of the screen
    vec2 delta{0.0f};       // pixels moved since the previous frame; zero when it began
    vec2 start{0.0f};       // pixels where it began
    touch_source source = touch_source::injected;
    int64_t id = 0;  // finger id within its source
    bool active() const { return phase != touch_phase::ended && phase != touch_phase::canceled; }
};

class input_state {
public:
    // More fingers at once than this are ignored (and logged).
    static constexpr int k_max_fingers = 16;

    // Screen size in pixels; normalised positions are relative to it.
    // Sizes below 1 pixel are taken as 1. Touches already down keep their
    // normalised position and their pixels follow the new size (the mouse's
    // finger keeps its pixels: that is what the mouse reports).
    void set_screen_size(int width, int height);
    vec2 screen_size() const { return m_screen; }

    // Applies the queued events: call once at the start of every frame,
    // before anything reads the state.
    void begin_frame();

    // --- what the frame sees -------------------------------------------
    // Touches of this frame, including those that ended or were canceled in
    // it; ordered by slot.
    const std::vector<touch>& touches() const { return m_touches; }
    // The touch in `finger`'s slot, or null.
    const touch* find_touch(int finger) const;

    bool key_held(key k) const;
    bool key_pressed(key k) const;   // went down this frame
    bool key_released(key k) const;  // went up this frame
    // By name; an unknown name reads as not held and is logged once.
    bool key_held(std::string_view name) const;
    bool key_pressed(std::string_view name) const;
    bool key_released(std::string_view name) const;

    // Mouse pointer, also while no button is down (desktop hover); none when
    // the pointer left the window or there is no mouse.
    std::optional<vec2> mouse_position() const { return m_mouse_position; }
    vec2 wheel() const { return m_wheel; }              // notches this frame, +y away from the user
    const std::string& text() const { return m_text; }  // UTF-8 typed this frame

    // A finger can be claimed by one owner (a touch widget, the UI) so that
    // others leave it alone. Claims end with the touch. Returns false when
    // another owner holds it or there is no such active touch.
    bool claim(int finger, const void* owner);
    const void* claimed_by(int finger) const;

    // --- the gamepad (the first one connected) -------------------------
    // Sticks read zero inside k_pad_dead_zone and are rescaled past it.
    static constexpr float k_pad_dead_zone = 0.2f;
    bool pad_connected() const { return m_pad_connected; }
    float pad_value(pad_axis a) const;
    bool pad_held(pad_button b) const;
    bool pad_pressed(pad_button b) const;  // went down this frame

    // --- feeding events (applied at the next begin_frame) ---------------
    // A gamepad plugged in or out; unplugging lets go of everything on it.
    void inject_pad_connected(bool connected);
    void inject_pad_button(pad_button b, bool down);
    void inject_pad_axis(pad_axis a, float value);      // raw, -1..1 (triggers 0..1), y up
    bool inject_key(std::string_view name, bool down);  // false for an unknown name
    void inject_key(key k, bool down);
    // A scripted finger, position in 0..1 of the screen. `moved` on a finger
    // that is not down and `ended` without a prior `began` are ignored.
    void inject_touch(int finger, touch_phase phase, float x01, float y01);
    // Lifts (ended) or cancels a scripted finger where it is; other phases
    // need a position and are ignored here.
    void inject_touch(int finger, touch_phase phase);
    // Same for any source; position in 0..1 of the screen.
    void queue_touch(touch_source source, int64_t id, touch_phase phase, vec2 pos01);
    void inject_mouse_move(vec2 pixels);
    void inject_mouse_button(bool down, vec2 pixels);  // the left button: a finger
    void inject_mouse_leave();
    void inject_wheel(vec2 notches);
    void inject_text(std::string_view utf8);
    // Focus lost: every touch is canceled and every key released.
    void inject_cancel_all();

private:
    struct event {
        enum class kind {
            key,
            touch,
            mouse_button,
            mouse_move,
            mouse_leave,
            wheel,
            text,
            cancel_all,
            pad_connect,
            pad_button,
            pad_axis
        };
        kind what = kind::key;
        key k = key::count;
        bool down = false;
        touch_source source = touch_source::injected;
        int64_t id = 0;
        touch_phase phase = touch_phase::began;
        vec2 pos{0.0f};              // 0..1 for touches, pixels for the mouse
        bool keep_position = false;  // a lift where the finger is
        std::string text;
        int pad = 0;  // button or axis
        float value = 0.0f;
    };
    struct key_bits {
        bool held = false, pressed = false, released = false;
    };

    // Returns false when the event toggles something already toggled this
    // frame and has to wait for the next one.
    bool apply(const event& e, std::vector<int64_t>& toggled);
    void apply_touch(touch_source source, int64_t id, touch_phase phase, vec2 pos01);
    touch* find_live(touch_source source, int64_t id);
    int free_slot() const;
    std::optional<key> named(std::string_view name, std::string_view caller) const;

    vec2 m_screen{1.0f, 1.0f};
    std::vector<event> m_queue;
    std::vector<touch> m_touches;
    std::array<const void*, k_max_fingers> m_claims{};  // by slot
    std::array<key_bits, static_cast<size_t>(key::count)> m_keys{};
    std::optional<vec2> m_mouse_position;
    vec2 m_wheel{0.0f};
    std::string m_text;
    bool m_pad_connected = false;
    std::array<key_bits, static_cast<size_t>(pad_button::count)> m_pad_buttons{};
    std::array<float, static_cast<size_t>(pad_axis::count)> m_pad_axes{};
    mutable std::vector<std::string> m_unknown_names;  // logged once each
};

// The engine's input, fed by the window each frame. Tests make their own.
input_state& input();

}  // namespace platform
