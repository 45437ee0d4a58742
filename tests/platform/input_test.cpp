/*
 * Drives input_state with injected events and checks what it reports frame by frame. The inject
 * calls queue events and begin_frame applies them, so the tests inject, start a frame and then
 * query; a query made before begin_frame would still see the old frame. Touches are injected as
 * fractions of the screen and the mouse in pixels. Each touch has the id given by its source and a
 * slot number, called finger, which find_touch and claim take. The tests look touches up again
 * after each new frame instead of keeping old pointers.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include "platform/log.h"

using platform::input_state;
using platform::key;
using platform::touch;
using platform::touch_phase;
using platform::touch_source;
using platform::vec2;

namespace {

// The sides differ, so an x scaled by the height gives a wrong number instead of passing by
// chance.
struct InputState : ::testing::Test {
    input_state in;
    void SetUp() override { in.set_screen_size(1000, 500); }

    // The count is checked with EXPECT, since ASSERT needs a function returning void. The caller
    // must therefore make sure that at least one touch is there for front.
    const touch& only_touch() {
        EXPECT_EQ(in.touches().size(), 1u);
        return in.touches().front();
    }
    // Keeps the order of touches(), so comparing the result checks the order as well as the slots.
    std::vector<int> fingers() const {
        std::vector<int> out;
        for (const touch& t : in.touches()) out.push_back(t.finger);
        return out;
    }
};

}  // namespace

TEST_F(InputState, TouchGoesThroughItsPhasesFrameByFrame) {
    in.inject_touch(7, touch_phase::began, 0.5f, 0.5f);
    in.begin_frame();
    // 0 is the slot, not the id 7 used when injecting.
    const touch* t = in.find_touch(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, touch_phase::began);
    EXPECT_EQ(t->id, 7);
    EXPECT_EQ(t->position, vec2(500.0f, 250.0f));
    EXPECT_EQ(t->delta, vec2(0.0f));

    // A frame without events for a finger that is down keeps its touch and makes it stationary.
    in.begin_frame();
    EXPECT_EQ(only_touch().phase, touch_phase::stationary);

    in.inject_touch(7, touch_phase::moved, 0.6f, 0.5f);
    in.inject_touch(7, touch_phase::moved, 0.7f, 0.4f);  // two moves in one frame add up
    in.begin_frame();
    EXPECT_EQ(only_touch().phase, touch_phase::moved);
    // The delta spans the whole frame in pixels: from 0.5 to 0.7 of 1000 is 200, and from 0.5 to
    // 0.4 of 500 is -50.
    EXPECT_FLOAT_EQ(only_touch().delta.x, 200.0f);
    EXPECT_FLOAT_EQ(only_touch().delta.y, -50.0f);
    EXPECT_FLOAT_EQ(only_touch().position01.x, 0.7f);
    // start stays where the finger came down, whatever the moves since.
    EXPECT_EQ(only_touch().start, vec2(500.0f, 250.0f));

    in.begin_frame();
    EXPECT_EQ(only_touch().phase, touch_phase::stationary);
    EXPECT_EQ(only_touch().delta, vec2(0.0f));

    // Without a position the touch keeps its last one, so the end adds no movement.
    in.inject_touch(7, touch_phase::ended);  // lifted where it is
    in.begin_frame();
    EXPECT_EQ(only_touch().phase, touch_phase::ended);
    EXPECT_FLOAT_EQ(only_touch().position01.x, 0.7f);
    EXPECT_EQ(only_touch().delta, vec2(0.0f));
    // An ended touch is listed for one more frame so that its end can be seen, but it no longer
    // counts as active.
    EXPECT_FALSE(only_touch().active());

    in.begin_frame();
    EXPECT_TRUE(in.touches().empty());
}

TEST_F(InputState, SlotsAreTheLowestFreeAndReusedAfterRelease) {
    for (int id : {10, 11, 12}) in.inject_touch(id, touch_phase::began, 0.1f, 0.1f);
    in.begin_frame();
    EXPECT_EQ(fingers(), (std::vector<int>{0, 1, 2}));

    // A finger down in the frame that reports slot 1's end gets a new slot.
    in.inject_touch(11, touch_phase::ended, 0.1f, 0.1f);
    in.inject_touch(13, touch_phase::began, 0.2f, 0.2f);
    in.begin_frame();
    EXPECT_EQ(in.find_touch(1)->phase, touch_phase::ended);
    // Slot 1 is still taken by the touch that reports its end, and 0 and 2 are down, so 3 is the
    // lowest free one.
    ASSERT_NE(in.find_touch(3), nullptr);
    EXPECT_EQ(in.find_touch(3)->id, 13);

    // Slot 1 was freed when this frame began, so the next finger gets it.
    in.inject_touch(14, touch_phase::began, 0.3f, 0.3f);
    in.begin_frame();
    ASSERT_NE(in.find_touch(1), nullptr);
    EXPECT_EQ(in.find_touch(1)->id, 14);
    EXPECT_EQ(in.find_touch(0)->id, 10);  // the others keep their slots
    EXPECT_EQ(in.find_touch(2)->id, 12);
}

// Code that looks once per frame would miss a tap whose start and end fell into the same frame.
// The lift is therefore held back until the next begin_frame, for that finger alone.
TEST_F(InputState, TapWithinOneFrameBeginsNowAndEndsNextFrame) {
    in.inject_touch(1, touch_phase::began, 0.2f, 0.2f);
    in.inject_touch(1, touch_phase::moved, 0.3f, 0.2f);
    in.inject_touch(1, touch_phase::ended, 0.4f, 0.2f);
    in.inject_touch(2, touch_phase::began, 0.9f, 0.9f);  // another finger is not held back
    in.begin_frame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.find_touch(0)->phase, touch_phase::began);
    EXPECT_FLOAT_EQ(in.find_touch(0)->position01.x, 0.3f);  // the move before the lift applies now
    EXPECT_EQ(in.find_touch(1)->phase, touch_phase::began);

    in.begin_frame();
    EXPECT_EQ(in.find_touch(0)->phase, touch_phase::ended);
    EXPECT_FLOAT_EQ(in.find_touch(0)->position01.x, 0.4f);
    // The second finger had no event of its own in this frame, and the late lift of the first
    // doesn't affect it.
    EXPECT_EQ(in.find_touch(1)->phase, touch_phase::stationary);
}

TEST_F(InputState, StrayTouchEventsAreIgnored) {
    // Neither id has begun, so there is no touch to move or end, and none is created.
    in.inject_touch(3, touch_phase::moved, 0.5f, 0.5f);
    in.inject_touch(4, touch_phase::ended, 0.5f, 0.5f);
    in.begin_frame();
    EXPECT_TRUE(in.touches().empty());

    in.inject_touch(5, touch_phase::began, 1.5f, -0.5f);  // clamped onto the screen
    in.inject_touch(5, touch_phase::began, 0.5f, 0.5f);   // second down of the same finger: a move
    in.begin_frame();
    EXPECT_EQ(only_touch().position01, vec2(0.5f, 0.5f));
    // The second down changed the position, but the touch is still in its first frame and began
    // takes precedence over moved.
    EXPECT_EQ(only_touch().phase, touch_phase::began);
}

TEST_F(InputState, CancelAllCancelsTouchesAndReleasesKeys) {
    in.inject_touch(1, touch_phase::began, 0.5f, 0.5f);
    in.inject_key(key::w, true);
    in.begin_frame();
    in.inject_cancel_all();
    in.begin_frame();
    // Canceled differs from ended, so a user of the touch can drop the gesture instead of
    // completing it. Like an end, it is reported for one frame. The held key shows an ordinary
    // release.
    EXPECT_EQ(only_touch().phase, touch_phase::canceled);
    EXPECT_TRUE(in.key_released(key::w));
    EXPECT_FALSE(in.key_held(key::w));
    in.begin_frame();
    EXPECT_TRUE(in.touches().empty());
}

// Each step is one frame, and the key's state carries over from step to step, so the order of the
// rows matters.
TEST_F(InputState, KeyEdgesAcrossFrames) {
    struct step {
        std::vector<bool> events;  // downs and ups queued before the frame
        bool held, pressed, released;
    };
    // In frame 5 the key goes down and up at once. The frame shows held and pressed, and the
    // release is put off to frame 6, which has no events of its own. As with touches, a quick tap
    // can't be missed.
    const std::vector<step> steps = {
        {{true}, true, true, false},        {{}, true, false, false},
        {{true}, true, false, false},  // auto-repeat while held is no new press
        {{false}, false, false, true},      {{}, false, false, false},
        {{true, false}, true, true, false},  // tapped within a frame: seen held for one frame
        {{}, false, false, true},           {{false}, false, false, false},  // release of a key that is up
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        for (bool down : steps[i].events) in.inject_key("W", down);
        in.begin_frame();
        // The three queries use "W", "w" and key::w on purpose: they must all mean the same key,
        // whatever the case of the name.
        EXPECT_EQ(in.key_held("W"), steps[i].held) << "frame " << i;
        EXPECT_EQ(in.key_pressed("w"), steps[i].pressed) << "frame " << i;
        EXPECT_EQ(in.key_released(key::w), steps[i].released) << "frame " << i;
    }
}

TEST(InputKeys, NamesRoundTripAndUnknownNamesAreReported) {
    // Covers the keys up to count, so a new key without a name that leads back to it fails here.
    for (int i = 0; i < static_cast<int>(key::count); ++i) {
        const auto k = static_cast<key>(i);
        EXPECT_EQ(platform::key_from_name(platform::key_name(k)), k) << platform::key_name(k);
    }
    EXPECT_EQ(platform::key_from_name("leftshift"), key::left_shift);
    EXPECT_EQ(platform::key_name(key::f11), "F11");
    EXPECT_EQ(platform::key_name(key::space), "Space");

    // The capture has to exist before the calls whose warnings it counts.
    platform::log_capture log;
    input_state in;
    EXPECT_FALSE(in.inject_key("Jump", true));
    EXPECT_FALSE(in.key_held("Warp"));
    // Keys are usually asked for every frame, so a warning on each call would flood the log.
    EXPECT_FALSE(in.key_held("Warp"));
    EXPECT_EQ(log.count(platform::log_level::warning, "'Jump'"), 1);
    EXPECT_EQ(log.count(platform::log_level::warning, "'Warp'"), 1);  // once per name
}

TEST_F(InputState, MouseLeftButtonIsOneFingerAndHoverIsNot) {
    // Moving without a button down changes mouse_position and nothing else, so hovering can't be
    // mistaken for a drag.
    in.inject_mouse_move({100.0f, 100.0f});
    in.begin_frame();
    EXPECT_TRUE(in.touches().empty());
    EXPECT_EQ(in.mouse_position(), vec2(100.0f, 100.0f));

    in.inject_mouse_button(true, {100.0f, 100.0f});
    in.inject_touch(1, touch_phase::began, 0.9f, 0.9f);  // a real finger at the same time
    in.begin_frame();
    ASSERT_EQ(in.touches().size(), 2u);
    // The button was injected before the finger, so the mouse has slot 0 and the finger slot 1.
    const touch* mouse = in.find_touch(0);
    EXPECT_EQ(mouse->source, touch_source::mouse);
    // 100 of 1000 across and 100 of 500 down.
    EXPECT_EQ(mouse->position01, vec2(0.1f, 0.2f));

    in.inject_mouse_move({150.0f, 100.0f});
    in.begin_frame();
    EXPECT_EQ(in.find_touch(0)->phase, touch_phase::moved);
    EXPECT_EQ(in.find_touch(0)->delta, vec2(50.0f, 0.0f));

    in.inject_mouse_button(false, {150.0f, 100.0f});
    in.begin_frame();
    EXPECT_EQ(in.find_touch(0)->phase, touch_phase::ended);
    // With the button up again, the move is just hovering, and no touch comes back.
    in.inject_mouse_move({200.0f, 100.0f});
    in.begin_frame();
    ASSERT_EQ(in.touches().size(), 1u);  // only the real finger is left
    EXPECT_EQ(in.touches()[0].source, touch_source::injected);
    EXPECT_EQ(in.mouse_position(), vec2(200.0f, 100.0f));

    in.inject_mouse_leave();
    in.begin_frame();
    // Once the pointer has left there is no position at all, rather than the last one known.
    EXPECT_FALSE(in.mouse_position());
}

TEST_F(InputState, WheelAndTextLastOneFrame) {
    // Wheel steps within a frame are added up, 1 + 2 = 3, and pieces of text are joined in the
    // order they came. The next begin_frame clears both, so they have to be read in their frame.
    in.inject_wheel({0.0f, 1.0f});
    in.inject_wheel({0.0f, 2.0f});
    in.inject_text("Пр");
    in.inject_text("и");
    in.begin_frame();
    EXPECT_EQ(in.wheel(), vec2(0.0f, 3.0f));
    EXPECT_EQ(in.text(), "При");
    in.begin_frame();
    EXPECT_EQ(in.wheel(), vec2(0.0f));
    EXPECT_TRUE(in.text().empty());
}

TEST_F(InputState, ClaimsHaveOneOwnerAndEndWithTheTouch) {
    // Owners are told apart by address; the values of these variables play no part.
    int joystick = 0, ui = 0;
    in.inject_touch(1, touch_phase::began, 0.5f, 0.5f);
    in.begin_frame();
    // claim takes a slot. 1 is the id of the touch, whose slot is 0.
    EXPECT_FALSE(in.claim(1, &ui));  // no such finger
    EXPECT_TRUE(in.claim(0, &joystick));
    // Claiming again as the same owner succeeds, so an owner may do it each frame without keeping
    // track.
    EXPECT_TRUE(in.claim(0, &joystick));
    EXPECT_FALSE(in.claim(0, &ui));
    EXPECT_EQ(in.claimed_by(0), &joystick);

    in.inject_touch(1, touch_phase::ended, 0.5f, 0.5f);
    in.begin_frame();
    // The owner can still react to the lift, and nobody else can take the touch over in its last
    // frame.
    EXPECT_EQ(in.claimed_by(0), &joystick);  // still its touch while it reports the end
    EXPECT_FALSE(in.claim(0, &ui));
    in.inject_touch(2, touch_phase::began, 0.5f, 0.5f);
    // The old touch is gone, so the new one gets slot 0 again. A claim kept by slot alone would
    // pass to it.
    in.begin_frame();
    EXPECT_EQ(in.claimed_by(0), nullptr);  // the slot's new touch starts unclaimed
}

// A finger arrives as fractions and the mouse as pixels. When the size comes, the given form stays
// and the other is worked out from it: the finger's 0.25 and 0.5 become 300 and 300 pixels, and
// the mouse's 300 pixels become 300 / 1200 = 0.25.
TEST(InputScreen, TouchesDownKeepTheirPlaceWhenTheScreenSizeArrivesLate) {
    // The InputState fixture would set a size in SetUp, so this test makes its own state.
    input_state in;  // size not known yet
    in.inject_touch(1, touch_phase::began, 0.25f, 0.5f);
    in.inject_mouse_button(true, {300.0f, 100.0f});
    in.begin_frame();
    in.set_screen_size(1200, 600);
    const touch* finger = in.find_touch(0);
    const touch* mouse = in.find_touch(1);
    ASSERT_TRUE(finger && mouse);
    EXPECT_EQ(finger->position, vec2(300.0f, 300.0f));
    // The starting point is converted along with the position. Otherwise the finger would seem to
    // have been dragged from wherever it was before the size was known.
    EXPECT_EQ(finger->start, vec2(300.0f, 300.0f));
    EXPECT_EQ(mouse->position, vec2(300.0f, 100.0f));
    EXPECT_FLOAT_EQ(mouse->position01.x, 0.25f);
    in.inject_touch(1, touch_phase::moved, 0.5f, 0.5f);
    in.begin_frame();
    // From 0.25 to 0.5 of 1200 is 300 pixels, so the change of size itself adds nothing to the
    // delta.
    EXPECT_EQ(in.find_touch(0)->delta, vec2(300.0f, 0.0f));
}

// The gamepad: sticks read zero inside the dead zone and full at the edge,
// a press is seen for one frame, and unplugging lets go of everything.
TEST(InputPad, DeadZonePressesAndUnplugging) {
    using platform::pad_axis;
    using platform::pad_button;
    input_state in;
    EXPECT_FALSE(in.pad_connected());
    in.inject_pad_connected(true);
    in.inject_pad_axis(pad_axis::left_x, 0.15f);
    in.inject_pad_axis(pad_axis::left_y, -1.0f);
    in.inject_pad_axis(pad_axis::right_x, 0.6f);
    in.inject_pad_axis(pad_axis::right_trigger, 0.8f);
    in.inject_pad_button(pad_button::a, true);
    in.begin_frame();
    EXPECT_TRUE(in.pad_connected());
    // 0.15 lies inside the dead zone and reads as zero even though the other axis of the same
    // stick is at full deflection.
    EXPECT_EQ(in.pad_value(pad_axis::left_x), 0.0f);
    EXPECT_FLOAT_EQ(in.pad_value(pad_axis::left_y), -1.0f);
    // Past the dead zone the rest of the range is stretched back to 0..1, so there is no jump at
    // its edge. A zone of 0.2 fits the numbers: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    EXPECT_FLOAT_EQ(in.pad_value(pad_axis::right_x), 0.5f);
    // The trigger value comes through unscaled, unlike the sticks.
    EXPECT_FLOAT_EQ(in.pad_value(pad_axis::right_trigger), 0.8f);
    EXPECT_TRUE(in.pad_pressed(pad_button::a));
    in.begin_frame();
    EXPECT_TRUE(in.pad_held(pad_button::a));
    EXPECT_FALSE(in.pad_pressed(pad_button::a));
    // No release or centering events are injected. The button and both axes below must be cleared
    // by the unplugging itself, or a lost pad would go on steering.
    in.inject_pad_connected(false);
    in.begin_frame();
    EXPECT_FALSE(in.pad_connected());
    EXPECT_FALSE(in.pad_held(pad_button::a));
    EXPECT_EQ(in.pad_value(pad_axis::left_y), 0.0f);
    EXPECT_EQ(in.pad_value(pad_axis::right_trigger), 0.0f);
    // Plugged in again, nothing is held until it is pressed.
    in.inject_pad_connected(true);
    in.begin_frame();
    EXPECT_TRUE(in.pad_connected());
    EXPECT_FALSE(in.pad_held(pad_button::a));
}
