#include "platform/input_sdl.h"

namespace platform {

void input_configure_sdl_hints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

std::optional<key> key_from_sdl(SDL_Keycode code) {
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

bool input_feed_sdl_event(input_state& state, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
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
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return false;
            state.inject_mouse_button(
                event.type == SDL_MOUSEBUTTONDOWN,
                vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            return true;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return false;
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
            state.queue_touch(touch_source::device, id, phase, vec2(event.tfinger.x, event.tfinger.y));
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    state.set_screen_size(event.window.data1, event.window.data2);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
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
