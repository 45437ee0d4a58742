/*
 * Turns SDL events into calls on the input_state passed in, one event at a time.
 * input_feed_sdl_event switches on the event type, looks keys up with key_from_sdl, and passes on
 * button and axis events only when is_our_pad says they come from the open controller. g_pad is
 * the one piece of state kept here; device events open and replace it, and input_close_sdl_pads
 * drops it. The hints and the device id tests in the switch together keep one finger or mouse
 * action from arriving twice.
 */
#include "platform/input_sdl.h"

#include "platform/log.h"

namespace platform {

void input_configure_sdl_hints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

std::optional<key> key_from_sdl(SDL_Keycode code) {
    // Letters, digits and function keys are mapped by offset, so key must list each group as one
    // unbroken ascending run: SDLK_c is SDLK_a + 2 and gives key::a + 2. Reordering the enum would
    // silently mix up keys.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<key>(static_cast<int>(key::a) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<key>(static_cast<int>(key::num_0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<key>(static_cast<int>(key::f1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_SPACE:
            return key::space;
        case SDLK_RETURN:
            return key::enter;
        case SDLK_ESCAPE:
            return key::escape;
        case SDLK_TAB:
            return key::tab;
        case SDLK_BACKSPACE:
            return key::backspace;
        case SDLK_DELETE:
            return key::delete_key;
        case SDLK_INSERT:
            return key::insert;
        case SDLK_HOME:
            return key::home;
        case SDLK_END:
            return key::end;
        case SDLK_PAGEUP:
            return key::page_up;
        case SDLK_PAGEDOWN:
            return key::page_down;
        case SDLK_LEFT:
            return key::left;
        case SDLK_RIGHT:
            return key::right;
        case SDLK_UP:
            return key::up;
        case SDLK_DOWN:
            return key::down;
        case SDLK_LSHIFT:
            return key::left_shift;
        case SDLK_RSHIFT:
            return key::right_shift;
        case SDLK_LCTRL:
            return key::left_ctrl;
        case SDLK_RCTRL:
            return key::right_ctrl;
        case SDLK_LALT:
            return key::left_alt;
        case SDLK_RALT:
            return key::right_alt;
        case SDLK_MINUS:
            return key::minus;
        case SDLK_EQUALS:
            return key::equals;
        case SDLK_LEFTBRACKET:
            return key::left_bracket;
        case SDLK_RIGHTBRACKET:
            return key::right_bracket;
        case SDLK_SEMICOLON:
            return key::semicolon;
        case SDLK_QUOTE:
            return key::apostrophe;
        case SDLK_COMMA:
            return key::comma;
        case SDLK_PERIOD:
            return key::period;
        case SDLK_SLASH:
            return key::slash;
        case SDLK_BACKSLASH:
            return key::backslash;
        case SDLK_BACKQUOTE:
            return key::grave;
        case SDLK_KP_ENTER:
            return key::keypad_enter;
        default:
            return std::nullopt;
    }
}

namespace {

// The gamepad the game reads: the first one plugged in; when it goes, the
// next one still plugged in takes over. Main thread only.
SDL_GameController* g_pad = nullptr;

// Walks SDL's device indices until one opens: a failed open leaves g_pad null, so the next device
// is tried. Without a controller the state is told nothing. Call it with g_pad null, or the pad
// already open is announced as connected again.
void open_first_pad(input_state& state) {
    for (int i = 0; i < SDL_NumJoysticks() && !g_pad; ++i)
        if (SDL_IsGameController(i)) g_pad = SDL_GameControllerOpen(i);
    if (g_pad) {
        log_info(cat("input: gamepad '", SDL_GameControllerName(g_pad), "'"));
        state.inject_pad_connected(true);
    }
}

// Button, axis and removal events carry an instance id, not the device index used to open the pad.
// With no pad open this is false, so such events change nothing.
bool is_our_pad(SDL_JoystickID id) {
    return g_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_pad)) == id;
}

}  // namespace

void input_close_sdl_pads() {
    if (g_pad) SDL_GameControllerClose(g_pad);
    g_pad = nullptr;
}

bool input_feed_sdl_event(input_state& state, const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, not an instance id, so it is not compared; the list
            // is scanned afresh. A second pad changes nothing while one is open.
            if (!g_pad) open_first_pad(state);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (is_our_pad(event.cdevice.which)) {
                // The order matters: g_pad must be null before the scan or no other pad would be
                // tried, and the state sees false before the true of a successor.
                SDL_GameControllerClose(g_pad);
                g_pad = nullptr;
                state.inject_pad_connected(false);
                open_first_pad(state);
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // SDL's button order is ours.
            if (!is_our_pad(event.cbutton.which) || event.cbutton.button >= int(pad_button::count))
                return false;
            state.inject_pad_button(static_cast<pad_button>(event.cbutton.button),
                                    event.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            if (!is_our_pad(event.caxis.which) || event.caxis.axis >= int(pad_axis::count)) return false;
            const auto axis = static_cast<pad_axis>(event.caxis.axis);
            // Scales SDL's signed 16-bit value: 32767 becomes 1.0 and 16384 about 0.5.
            float v = static_cast<float>(event.caxis.value) / 32767.0f;
            // SDL's sticks point y down; ours up.
            if (axis == pad_axis::left_y || axis == pad_axis::right_y) v = -v;
            state.inject_pad_axis(axis, v);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is swallowed before the lookup, so the state sees only real presses and
            // releases, and a repeat counts as used even for a key without a name here.
            if (event.key.repeat) return true;
            auto k = key_from_sdl(event.key.keysym.sym);
            if (k) state.inject_key(*k, event.type == SDL_KEYDOWN);
            return k.has_value();
        }
        case SDL_TEXTINPUT:
            state.inject_text(event.text.text);
            return true;
        case SDL_MOUSEMOTION:
            // Emulated events carry SDL_TOUCH_MOUSEID; with the hints off
            // there are none, but a platform that ignores the hint must not
            // double the finger.
            if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
            state.inject_mouse_move(
                vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // inject_mouse_button takes no button number, so any other button let through would
            // look like the left one.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return false;
            state.inject_mouse_button(
                event.type == SDL_MOUSEBUTTONDOWN,
                vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            return true;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // A flipped wheel reports both axes with reversed sign; a y of -1 becomes 1 again.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            state.inject_wheel(vec2(static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)) *
                               flip);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Mouse-to-touch emulation would arrive from this device.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            const touch_phase phase = event.type == SDL_FINGERDOWN ? touch_phase::began
                                      : event.type == SDL_FINGERUP ? touch_phase::ended
                                                                   : touch_phase::moved;
            // Finger ids are unique per device only; fold the device in.
            const int64_t id = static_cast<int64_t>(event.tfinger.fingerId) * 31 +
                               static_cast<int64_t>(event.tfinger.touchId);
            // SDL gives finger positions as fractions of the window, 0 to 1, unlike the window
            // coordinates of the mouse events above; they go on unscaled.
            state.queue_touch(touch_source::device, id, phase, vec2(event.tfinger.x, event.tfinger.y));
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    state.set_screen_size(event.window.data1, event.window.data2);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Releases that happen while another window has the focus are not reported to
                    // this one, so without the cancel a held key would stay down.
                    state.inject_cancel_all();
                    return true;
                case SDL_WINDOWEVENT_LEAVE:
                    state.inject_mouse_leave();
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace platform
