/*
 * Checks how SDL events are turned into input_state. Small builders make zeroed events with just
 * the needed fields set, and the tests feed them through input_feed_sdl_event, which answers
 * whether it used the event. What was fed shows up after the next begin_frame, so the tests feed
 * first, start a frame and then look. The main rule checked is that one physical finger or button
 * gives one touch, even when SDL reports it twice.
 */
#include "platform/input_sdl.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::input_state;
using platform::key;
using platform::touch_phase;
using platform::touch_source;

namespace {

// The key code names the key by what it means in the current layout, not by its place on the
// keyboard.
SDL_Event key_event(SDL_Keycode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// A which of 0 stands for an ordinary mouse here. SDL marks a mouse event it made up from a finger
// with SDL_TOUCH_MOUSEID instead.
SDL_Event mouse_button(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, whereas mouse events carry
// pixels.
SDL_Event finger(Uint32 type, SDL_TouchID device, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// For a size change the two data fields are the new width and height; a loss of focus leaves them
// at zero.
SDL_Event window_event(Uint8 what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

}  // namespace

TEST(InputSdl, EmulationHintsAreTurnedOff) {
    // With both hints off, SDL doesn't send a copy of a finger as a mouse or of the mouse as a
    // finger. The feeding code also drops such copies by their ids, which
    // EmulatedEventsNeverDoubleAFinger checks.
    platform::input_configure_sdl_hints();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
}

TEST(InputSdl, KeysMapByKeyCodeAndRepeatsAreDropped) {
    EXPECT_EQ(platform::key_from_sdl(SDLK_w), key::w);
    EXPECT_EQ(platform::key_from_sdl(SDLK_7), key::num_7);
    EXPECT_EQ(platform::key_from_sdl(SDLK_F11), key::f11);
    EXPECT_EQ(platform::key_from_sdl(SDLK_LSHIFT), key::left_shift);
    EXPECT_EQ(platform::key_from_sdl(SDLK_ESCAPE), key::escape);
    // A key without a counterpart gives an empty result, not some default key.
    EXPECT_FALSE(platform::key_from_sdl(SDLK_VOLUMEUP));

    input_state in;
    EXPECT_TRUE(platform::input_feed_sdl_event(in, key_event(SDLK_z, true)));
    in.begin_frame();
    EXPECT_TRUE(in.key_pressed("Z"));
    // The repeat must leave the key held without counting as a second press.
    platform::input_feed_sdl_event(in, key_event(SDLK_z, true, /*repeat=*/true));
    in.begin_frame();
    EXPECT_TRUE(in.key_held("Z"));
    EXPECT_FALSE(in.key_pressed("Z"));
    platform::input_feed_sdl_event(in, key_event(SDLK_z, false));
    in.begin_frame();
    EXPECT_TRUE(in.key_released("Z"));
}

TEST(InputSdl, EmulatedEventsNeverDoubleAFinger) {
    input_state in;
    platform::input_feed_sdl_event(in, window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 400));
    // A real finger, plus what SDL would emulate from it and from the mouse.
    EXPECT_TRUE(platform::input_feed_sdl_event(in, finger(SDL_FINGERDOWN, 5, 0, 0.25f, 0.5f)));
    // Same spot as the finger above, as SDL would report it. If it were let through, one tap would
    // give two touches.
    EXPECT_FALSE(platform::input_feed_sdl_event(in, mouse_button(true, 200, 200, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(
        platform::input_feed_sdl_event(in, finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.9f, 0.9f)));
    // The left button alone acts as a finger, so the right one is not used.
    EXPECT_FALSE(platform::input_feed_sdl_event(in, mouse_button(true, 10, 10, 0, SDL_BUTTON_RIGHT)));
    in.begin_frame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].source, touch_source::device);
    // The size event made the window 800 by 400, so the fractions become 0.25 * 800 = 200 and 0.5
    // * 400 = 200.
    EXPECT_EQ(in.touches()[0].position, platform::vec2(200.0f, 200.0f));

    // The same finger id on another device is another finger.
    platform::input_feed_sdl_event(in, finger(SDL_FINGERDOWN, 6, 0, 0.5f, 0.5f));
    platform::input_feed_sdl_event(in, mouse_button(true, 400, 100));
    in.begin_frame();
    // Slots are handed out in order of arrival: device 5 has 0, device 6 has 1 and the mouse has
    // 2.
    ASSERT_EQ(in.touches().size(), 3u);
    EXPECT_EQ(in.find_touch(2)->source, touch_source::mouse);

    platform::input_feed_sdl_event(in, finger(SDL_FINGERUP, 5, 0, 0.25f, 0.5f));
    platform::input_feed_sdl_event(in, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    in.begin_frame();
    // This finger was lifted before the focus went, in the same frame, and keeps its normal end.
    // The two still down are canceled, because their lifts may not reach a window without focus.
    EXPECT_EQ(in.find_touch(0)->phase, touch_phase::ended);
    EXPECT_EQ(in.find_touch(1)->phase, touch_phase::canceled);
    EXPECT_EQ(in.find_touch(2)->phase, touch_phase::canceled);
}
