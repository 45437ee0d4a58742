/*
 * Turns queued input events into per-frame state. The inject functions and queue_touch append to
 * m_queue; begin_frame drops finished touches, clears the one-frame flags, then hands each event
 * to apply, which updates keys, pad, mouse and, through apply_touch, the list of touches. An event
 * that would toggle the same key, button or finger twice in a frame goes back on the queue, along
 * with what follows it for that control. The query methods read the result, so an injected event
 * shows only after the next begin_frame.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>

#include "platform/log.h"

namespace platform {

namespace {

// clang-format off
constexpr std::array<std::string_view, static_cast<size_t>(key::count)> k_key_names = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Enter", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "Left", "Right", "Up", "Down",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Apostrophe", "Comma", "Period", "Slash",
    "Backslash", "Grave",
    "KeypadEnter",
};
// clang-format on

constexpr std::array<std::string_view, static_cast<size_t>(touch_phase::count)> k_phase_names = {
    "began", "moved", "stationary", "ended", "canceled"};

bool iequal(std::string_view a, std::string_view b) {
    // The sizes go first because std::equal is given no end for b and would read past a shorter
    // one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One number per thing that can go down and up: keys, then fingers per source.
int64_t key_entity(key k) {
    return static_cast<int64_t>(k);
}
int64_t touch_entity(touch_source source, int64_t id) {
    // Each source gets its own block of 2^48 numbers: device finger 3 becomes 2 * 2^48 + 3. The
    // mask keeps the low 48 bits, so even a negative id lands inside its source's block.
    return (static_cast<int64_t>(source) + 1) * (int64_t{1} << 48) + (id & ((int64_t{1} << 48) - 1));
}
// Pad buttons after the keys, below every touch.
int64_t pad_entity(int button) {
    return static_cast<int64_t>(key::count) + button;
}

}  // namespace

std::string_view touch_phase_name(touch_phase phase) {
    const auto i = static_cast<size_t>(phase);
    return i < k_phase_names.size() ? k_phase_names[i] : "?";
}

std::string_view key_name(key k) {
    const auto i = static_cast<size_t>(k);
    // The table is indexed by enum value, so a new key needs its name at the same position;
    // key_from_name relies on that order when it turns an index back into a key.
    return i < k_key_names.size() ? k_key_names[i] : "?";
}

std::optional<key> key_from_name(std::string_view name) {
    for (size_t i = 0; i < k_key_names.size(); ++i) {
        if (iequal(k_key_names[i], name)) return static_cast<key>(i);
    }
    return std::nullopt;
}

input_state& input() {
    static input_state state;
    return state;
}

void input_state::set_screen_size(int width, int height) {
    // At least 1 each way, so the divisions by the screen size here and in apply never divide by
    // zero.
    const vec2 size(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    if (size == m_screen) return;
    // Touches already down keep their place on the screen, not their pixels;
    // the mouse reports pixels, so its finger keeps those instead.
    const vec2 factor = size / m_screen;
    for (touch& t : m_touches) {
        if (t.source == touch_source::mouse) {
            // Halving a 1280 pixel width moves a device finger from x 640 to 320 and keeps its
            // 0.5, while the mouse's finger stays at 640 and its normalised x becomes 1.0.
            t.position01 = t.position / size;
            continue;
        }
        t.position = t.position01 * size;
        t.start *= factor;
        t.delta *= factor;
    }
    m_screen = size;
}

void input_state::begin_frame() {
    // Touches that ended last frame leave now; their slots and claims go free.
    std::erase_if(m_touches, [this](const touch& t) {
        if (t.active()) return false;
        // Cleared before the slot can be handed out again, or the next finger in it would inherit
        // the old owner.
        m_claims[static_cast<size_t>(t.finger)] = nullptr;
        return true;
    });
    std::array<vec2, k_max_fingers> previous{};
    for (touch& t : m_touches) {
        t.phase = touch_phase::stationary;
        previous[static_cast<size_t>(t.finger)] = t.position;
    }
    for (key_bits& bits : m_keys) bits.pressed = bits.released = false;
    for (key_bits& bits : m_pad_buttons) bits.pressed = bits.released = false;
    m_wheel = vec2(0.0f);
    m_text.clear();

    // Apply in order. Once a key or finger has gone down or up this frame,
    // its next toggle, and everything after it for the same key or finger,
    // waits for the next frame.
    std::vector<event> queue;
    // Swapping leaves m_queue empty, so events put back below keep their order and stay ahead of
    // whatever is injected before the next frame.
    queue.swap(m_queue);
    std::vector<int64_t> toggled;
    std::vector<int64_t> blocked;
    for (event& e : queue) {
        int64_t entity = -1;
        if (e.what == event::kind::key) entity = key_entity(e.k);
        if (e.what == event::kind::pad_button) entity = pad_entity(e.pad);
        if (e.what == event::kind::touch) entity = touch_entity(e.source, e.id);
        // Moves share the button's number. Otherwise a move queued after a waiting release would
        // drag a finger that has already been lifted.
        if (e.what == event::kind::mouse_button || e.what == event::kind::mouse_move)
            entity = touch_entity(touch_source::mouse, 0);
        const bool is_blocked = entity >= 0 && std::ranges::find(blocked, entity) != blocked.end();
        // With W pressed, released and pressed again in one batch, the first press applies now,
        // the release is refused and blocks W, and the second press is put back untried. The
        // release applies next frame, the second press the frame after.
        if (is_blocked || !apply(e, toggled)) {
            if (entity >= 0 && !is_blocked) blocked.push_back(entity);
            m_queue.push_back(std::move(e));
        }
    }

    for (touch& t : m_touches) {
        // A finger that began this frame has no entry in previous, hence the zero; its next delta
        // counts from where it stands at the end of this frame.
        t.delta =
            t.phase == touch_phase::began ? vec2(0.0f) : t.position - previous[static_cast<size_t>(t.finger)];
        // Only the positions at the two frame ends count: a finger that moves away and back within
        // one batch stays stationary. Ended and canceled touches keep their phase but still get a
        // last delta.
        if (t.phase == touch_phase::stationary && t.delta != vec2(0.0f)) t.phase = touch_phase::moved;
    }
    std::ranges::sort(m_touches, {}, &touch::finger);
}

bool input_state::apply(const event& e, std::vector<int64_t>& toggled) {
    // Has to be asked before the event changes anything: a refused event is queued again and must
    // find the state as it was.
    auto toggle = [&toggled](int64_t entity) {
        if (std::ranges::find(toggled, entity) != toggled.end()) return false;
        toggled.push_back(entity);
        return true;
    };
    switch (e.what) {
        case event::kind::key: {
            key_bits& bits = m_keys[static_cast<size_t>(e.k)];
            if (bits.held == e.down) return true;  // repeats and stray releases
            if (!toggle(key_entity(e.k))) return false;
            bits.held = e.down;
            (e.down ? bits.pressed : bits.released) = true;
            return true;
        }
        case event::kind::touch: {
            const bool live = find_live(e.source, e.id) != nullptr;
            // A toggle is a began for a finger that is up, or an ended or canceled for one that is
            // down. A second began or a stray lift does not use up the finger's one toggle per
            // frame.
            const bool toggles = (e.phase == touch_phase::began) != live && e.phase != touch_phase::moved &&
                                 e.phase != touch_phase::stationary;
            if (toggles && !toggle(touch_entity(e.source, e.id))) return false;
            // A lift without a position takes the finger's place at this moment, after any moves
            // queued ahead of it.
            const touch* t = find_live(e.source, e.id);
            apply_touch(e.source, e.id, e.phase, e.keep_position && t ? t->position01 : e.pos);
            return true;
        }
        case event::kind::mouse_button: {
            const bool live = find_live(touch_source::mouse, 0) != nullptr;
            if (live != e.down && !toggle(touch_entity(touch_source::mouse, 0))) return false;
            m_mouse_position = e.pos;
            apply_touch(touch_source::mouse, 0, e.down ? touch_phase::began : touch_phase::ended,
                        e.pos / m_screen);
            return true;
        }
        case event::kind::mouse_move:
            m_mouse_position = e.pos;
            // While the button is up there is no live mouse finger and apply_touch returns early,
            // so hovering only updates the pointer.
            apply_touch(touch_source::mouse, 0, touch_phase::moved, e.pos / m_screen);
            return true;
        case event::kind::mouse_leave:
            m_mouse_position.reset();
            return true;
        case event::kind::wheel:
            m_wheel += e.pos;
            return true;
        case event::kind::text:
            m_text += e.text;
            return true;
        case event::kind::pad_connect:
            m_pad_connected = e.down;
            if (!e.down) {
                for (key_bits& bits : m_pad_buttons) {
                    // Only buttons that were held get a release edge. The axes are zeroed below
                    // because a value otherwise stays until the next axis event.
                    bits.released = bits.held;
                    bits.held = false;
                }
                m_pad_axes.fill(0.0f);
            }
            return true;
        case event::kind::pad_button: {
            key_bits& bits = m_pad_buttons[static_cast<size_t>(e.pad)];
            if (bits.held == e.down) return true;
            if (!toggle(pad_entity(e.pad))) return false;
            bits.held = e.down;
            (e.down ? bits.pressed : bits.released) = true;
            return true;
        }
        case event::kind::pad_axis:
            m_pad_axes[static_cast<size_t>(e.pad)] = e.value;
            return true;
        case event::kind::cancel_all:
            for (touch& t : m_touches) {
                if (t.active()) t.phase = touch_phase::canceled;
            }
            for (size_t i = 0; i < m_keys.size(); ++i) {
                if (m_keys[i].held) {
                    m_keys[i].held = false;
                    m_keys[i].released = true;
                }
            }
            return true;
    }
    return true;
}

// Sets the phase only for began, ended and canceled. Moved is left for begin_frame to derive from
// the delta, so a finger that goes down and moves within one frame still reads as began.
void input_state::apply_touch(touch_source source, int64_t id, touch_phase phase, vec2 pos01) {
    touch* t = find_live(source, id);
    const vec2 pixels = pos01 * m_screen;
    if (phase == touch_phase::began) {
        if (t) {  // a second "down" for a finger that is down: take it as a move
            t->position = pixels;
            t->position01 = pos01;
            return;
        }
        // A touch that ended this frame still occupies its slot. A finger turned away here gets no
        // entry, so its later moves and lift are dropped below.
        const int slot = free_slot();
        if (slot < 0) {
            log_warning(cat("input: more than ", k_max_fingers, " fingers down, one ignored"));
            return;
        }
        touch added;
        added.finger = slot;
        added.phase = touch_phase::began;
        added.position = added.start = pixels;
        added.position01 = pos01;
        added.source = source;
        added.id = id;
        m_touches.push_back(added);
        return;
    }
    if (!t) return;  // moves and lifts of fingers we never saw go down
    if (phase == touch_phase::stationary) return;
    t->position = pixels;
    t->position01 = pos01;
    if (phase == touch_phase::ended || phase == touch_phase::canceled) t->phase = phase;
}

// Matches active touches only, so a finger canceled earlier in the frame and put down again with
// the same id gets a new entry. The pointer holds only until m_touches is next added to, erased
// from or sorted.
touch* input_state::find_live(touch_source source, int64_t id) {
    for (touch& t : m_touches) {
        if (t.source == source && t.id == id && t.active()) return &t;
    }
    return nullptr;
}

int input_state::free_slot() const {
    for (int slot = 0; slot < k_max_fingers; ++slot) {
        const bool used = std::ranges::any_of(m_touches, [slot](const touch& t) { return t.finger == slot; });
        if (!used) return slot;
    }
    return -1;
}

const touch* input_state::find_touch(int finger) const {
    for (const touch& t : m_touches) {
        if (t.finger == finger) return &t;
    }
    return nullptr;
}

bool input_state::key_held(key k) const {
    return k < key::count && m_keys[static_cast<size_t>(k)].held;
}
bool input_state::key_pressed(key k) const {
    return k < key::count && m_keys[static_cast<size_t>(k)].pressed;
}
bool input_state::key_released(key k) const {
    return k < key::count && m_keys[static_cast<size_t>(k)].released;
}

std::optional<key> input_state::named(std::string_view name, std::string_view caller) const {
    auto k = key_from_name(name);
    // Spellings are compared exactly here, so two that differ only in case are each logged once.
    if (!k && std::ranges::find(m_unknown_names, name) == m_unknown_names.end()) {
        m_unknown_names.emplace_back(name);
        log_warning(cat("input: ", caller, ": unknown key name '", name, "'"));
    }
    return k;
}

bool input_state::key_held(std::string_view name) const {
    auto k = named(name, "key_held");
    return k && key_held(*k);
}
bool input_state::key_pressed(std::string_view name) const {
    auto k = named(name, "key_pressed");
    return k && key_pressed(*k);
}
bool input_state::key_released(std::string_view name) const {
    auto k = named(name, "key_released");
    return k && key_released(*k);
}

bool input_state::claim(int finger, const void* owner) {
    const touch* t = find_touch(finger);
    // find_touch gives null for a number no touch holds, negative ones included, which keeps the
    // m_claims index below in range.
    if (!t || !t->active() || owner == nullptr) return false;
    const void*& holder = m_claims[static_cast<size_t>(finger)];
    if (holder && holder != owner) return false;
    holder = owner;
    return true;
}

const void* input_state::claimed_by(int finger) const {
    // Unlike claim, this accepts a touch that ended this frame: its owner stays readable until the
    // next begin_frame.
    if (finger < 0 || finger >= k_max_fingers || !find_touch(finger)) return nullptr;
    return m_claims[static_cast<size_t>(finger)];
}

bool input_state::inject_key(std::string_view name, bool down) {
    auto k = key_from_name(name);
    if (!k) {
        log_warning(cat("input: inject_key: unknown key name '", name, "'"));
        return false;
    }
    inject_key(*k, down);
    return true;
}

void input_state::inject_key(key k, bool down) {
    // Dropped here because apply uses the key as an index without checking it.
    if (k >= key::count) return;
    event e;
    e.what = event::kind::key;
    e.k = k;
    e.down = down;
    m_queue.push_back(std::move(e));
}

void input_state::inject_touch(int finger, touch_phase phase, float x01, float y01) {
    // The number is an id within the injected source, not a slot: scripted finger 5 pressed alone
    // gets slot 0.
    queue_touch(touch_source::injected, finger, phase, vec2(x01, y01));
}

void input_state::inject_touch(int finger, touch_phase phase) {
    if (phase != touch_phase::ended && phase != touch_phase::canceled) return;
    event e;
    e.what = event::kind::touch;
    e.source = touch_source::injected;
    e.id = finger;
    e.phase = phase;
    e.keep_position = true;
    m_queue.push_back(std::move(e));
}

void input_state::queue_touch(touch_source source, int64_t id, touch_phase phase, vec2 pos01) {
    if (phase >= touch_phase::count) return;
    event e;
    e.what = event::kind::touch;
    e.source = source;
    e.id = id;
    e.phase = phase;
    e.pos = glm::clamp(pos01, vec2(0.0f), vec2(1.0f));
    m_queue.push_back(std::move(e));
}

void input_state::inject_mouse_move(vec2 pixels) {
    event e;
    e.what = event::kind::mouse_move;
    e.pos = pixels;
    m_queue.push_back(std::move(e));
}

void input_state::inject_mouse_button(bool down, vec2 pixels) {
    event e;
    e.what = event::kind::mouse_button;
    e.down = down;
    e.pos = pixels;
    m_queue.push_back(std::move(e));
}

void input_state::inject_mouse_leave() {
    event e;
    e.what = event::kind::mouse_leave;
    m_queue.push_back(std::move(e));
}

void input_state::inject_wheel(vec2 notches) {
    event e;
    e.what = event::kind::wheel;
    e.pos = notches;
    m_queue.push_back(std::move(e));
}

void input_state::inject_text(std::string_view utf8) {
    event e;
    e.what = event::kind::text;
    // Copied, because the caller's view may be gone by the time begin_frame reads the queue.
    e.text = std::string(utf8);
    m_queue.push_back(std::move(e));
}

float input_state::pad_value(pad_axis a) const {
    const float v = m_pad_axes[static_cast<size_t>(a)];
    if (a == pad_axis::left_trigger || a == pad_axis::right_trigger) return std::clamp(v, 0.0f, 1.0f);
    const float mag = std::abs(v);
    if (mag <= k_pad_dead_zone) return 0.0f;
    // Rescaled so a stick rises from zero at the edge of the dead zone and still reaches full
    // range: 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -1 stays -1.
    return std::copysign(std::min((mag - k_pad_dead_zone) / (1.0f - k_pad_dead_zone), 1.0f), v);
}

bool input_state::pad_held(pad_button b) const {
    return m_pad_buttons[static_cast<size_t>(b)].held;
}

bool input_state::pad_pressed(pad_button b) const {
    return m_pad_buttons[static_cast<size_t>(b)].pressed;
}

void input_state::inject_pad_connected(bool connected) {
    event e;
    e.what = event::kind::pad_connect;
    e.down = connected;
    m_queue.push_back(std::move(e));
}

void input_state::inject_pad_button(pad_button b, bool down) {
    if (b == pad_button::count) return;
    event e;
    e.what = event::kind::pad_button;
    e.pad = static_cast<int>(b);
    e.down = down;
    m_queue.push_back(std::move(e));
}

void input_state::inject_pad_axis(pad_axis a, float value) {
    // std::clamp would let a NaN through unchanged. An infinite value is dropped too, not clamped
    // to 1.
    if (a == pad_axis::count || !std::isfinite(value)) return;
    event e;
    e.what = event::kind::pad_axis;
    e.pad = static_cast<int>(a);
    e.value = std::clamp(value, -1.0f, 1.0f);
    m_queue.push_back(std::move(e));
}

void input_state::inject_cancel_all() {
    event e;
    e.what = event::kind::cancel_all;
    m_queue.push_back(std::move(e));
}

}  // namespace platform
