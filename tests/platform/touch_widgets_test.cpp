#include "platform/touch_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using platform::hold_button;
using platform::input_state;
using platform::joystick;
using platform::look_pad;
using platform::rect;
using platform::touch_phase;
using platform::vec2;

namespace {

// A 1000 x 1000 screen, so 0..1 positions read as thousandths in pixels.
struct TouchWidgets : ::testing::Test {
    input_state in;
    joystick left_stick, right_stick;
    hold_button jump;
    look_pad look;

    void SetUp() override {
        in.set_screen_size(1000, 1000);
        left_stick.region = rect{{0, 500}, {400, 1000}};
        right_stick.region = rect{{600, 500}, {1000, 1000}};
        jump.region = rect{{450, 800}, {550, 900}};
        look.region = rect{{0, 0}, {1000, 400}};
        for (joystick* s : {&left_stick, &right_stick}) {
            s->max_range = 100.0f;
            s->dead_zone = 0.1f;
        }
    }
    void frame() {
        in.begin_frame();
        left_stick.update(in);
        right_stick.update(in);
        jump.update(in);
        look.update(in);
    }
    void touch(int id, touch_phase phase, float x_px, float y_px) {
        in.inject_touch(id, phase, x_px / 1000.0f, y_px / 1000.0f);
    }
};

void expect_near(vec2 actual, vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

}  // namespace

TEST_F(TouchWidgets, TwoSticksAndAButtonHeldByThreeFingersAtOnce) {
    touch(1, touch_phase::began, 200, 750);
    touch(2, touch_phase::began, 800, 750);
    touch(3, touch_phase::began, 500, 850);
    frame();
    EXPECT_TRUE(left_stick.held());
    EXPECT_TRUE(right_stick.held());
    EXPECT_TRUE(jump.held());
    EXPECT_TRUE(jump.pressed());
    EXPECT_EQ(std::set<int>({left_stick.finger(), right_stick.finger(), jump.finger()}).size(), 3u);
    expect_near(left_stick.axis(), {0, 0}, "no deflection yet");

    touch(1, touch_phase::moved, 250, 750);  // half range right
    touch(2, touch_phase::moved, 800, 650);  // full range up
    frame();
    expect_near(left_stick.axis(), {(0.5f - 0.1f) / 0.9f, 0}, "left");
    expect_near(right_stick.axis(), {0, 1}, "right");
    EXPECT_TRUE(jump.held());
    EXPECT_FALSE(jump.pressed());

    // The left finger lifts; the others carry on untouched.
    touch(1, touch_phase::ended, 250, 750);
    touch(2, touch_phase::moved, 700, 750);
    frame();
    EXPECT_FALSE(left_stick.held());
    expect_near(left_stick.axis(), {0, 0}, "left after release");
    EXPECT_TRUE(right_stick.held());
    expect_near(right_stick.axis(), {-1, 0}, "right keeps its finger");
    EXPECT_TRUE(jump.held());

    // A new finger on the left takes the stick again, with a fresh base.
    touch(4, touch_phase::began, 100, 600);
    frame();
    EXPECT_TRUE(left_stick.held());
    EXPECT_EQ(left_stick.base(), vec2(100, 600));
    EXPECT_TRUE(right_stick.held());

    touch(3, touch_phase::ended, 500, 850);
    frame();
    EXPECT_TRUE(jump.released());
    EXPECT_FALSE(jump.held());
    EXPECT_TRUE(left_stick.held());
    EXPECT_TRUE(right_stick.held());
}

TEST_F(TouchWidgets, StickAxisFromDeflection) {
    struct deflection_case {
        vec2 moved;  // pixels from the base, screen y down
        bool normalize;
        vec2 expected;
    };
    const deflection_case cases[] = {
        {{5, 0}, false, {0, 0}},           // inside the dead zone
        {{10, 0}, false, {0, 0}},          // on its edge
        {{0, 100}, false, {0, -1}},        // pulled down reads negative
        {{300, 0}, false, {1, 0}},         // beyond the range: clamped
        {{55, 0}, false, {0.5f, 0}},       // rescaled past the dead zone
        {{60, -80}, false, {0.6f, 0.8f}},  // full range, diagonal
        {{3, 4}, true, {0, 0}},            // normalised, still in the dead zone
        {{12, 16}, true, {0.6f, -0.8f}},   // normalised: any deflection is full
    };
    for (const auto& c : cases) {
        input_state local;
        local.set_screen_size(1000, 1000);
        joystick stick;
        stick.region = rect{{0, 0}, {1000, 1000}};
        stick.max_range = 100.0f;
        stick.normalize = c.normalize;
        local.inject_touch(1, touch_phase::began, 0.5f, 0.5f);
        local.begin_frame();
        stick.update(local);
        local.inject_touch(1, touch_phase::moved, (500 + c.moved.x) / 1000.0f, (500 + c.moved.y) / 1000.0f);
        local.begin_frame();
        stick.update(local);
        SCOPED_TRACE(testing::Message() << "moved " << c.moved.x << "," << c.moved.y);
        expect_near(stick.axis(), c.expected, "axis");
        EXPECT_LE(glm::length(stick.knob() - stick.base()), 100.0f + 1e-3f);
    }
}

TEST_F(TouchWidgets, OnlyFingersThatBeginInsideAndUnclaimedAreTaken) {
    // Begins outside, then slides in: not taken.
    touch(1, touch_phase::began, 500, 600);
    frame();
    touch(1, touch_phase::moved, 200, 750);
    frame();
    EXPECT_FALSE(left_stick.held());

    // Claimed by someone else first (as the UI does): not taken.
    static const char ui_owner = 0;
    touch(2, touch_phase::began, 200, 700);
    in.begin_frame();
    ASSERT_TRUE(in.claim(in.touches().back().finger, &ui_owner));
    left_stick.update(in);
    EXPECT_FALSE(left_stick.held());

    // Two widgets over the same place: the first to update gets the finger.
    joystick overlapping;
    overlapping.region = left_stick.region;
    touch(3, touch_phase::began, 300, 900);
    in.begin_frame();
    left_stick.update(in);
    overlapping.update(in);
    EXPECT_TRUE(left_stick.held());
    EXPECT_FALSE(overlapping.held());
}

TEST_F(TouchWidgets, ButtonStaysDownWhenTheFingerSlidesOffAndReleaseLetsGo) {
    touch(1, touch_phase::began, 500, 850);
    frame();
    touch(1, touch_phase::moved, 900, 100);
    frame();
    EXPECT_TRUE(jump.held());

    jump.release();  // the button is hidden
    EXPECT_TRUE(jump.released());
    EXPECT_FALSE(jump.held());
    frame();
    EXPECT_FALSE(jump.held());  // the same finger is not taken back
    EXPECT_FALSE(jump.released());
}

TEST_F(TouchWidgets, LookPadGivesFrameDeltasWithYUp) {
    look.sensitivity = 2.0f;
    touch(1, touch_phase::began, 500, 200);
    frame();
    EXPECT_TRUE(look.held());
    EXPECT_EQ(look.delta(), vec2(0.0f));
    touch(1, touch_phase::moved, 510, 190);
    frame();
    expect_near(look.delta(), {20, 20}, "moved right and up");
    frame();
    EXPECT_EQ(look.delta(), vec2(0.0f));     // held still
    touch(1, touch_phase::moved, 515, 800);  // wanders out of the pad: still followed
    frame();
    expect_near(look.delta(), {10, -1220}, "outside the pad");
    touch(1, touch_phase::canceled, 515, 800);
    frame();
    EXPECT_FALSE(look.held());
    EXPECT_EQ(look.delta(), vec2(0.0f));
}
