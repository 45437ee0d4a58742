// The part manipulator on a headless scene: a ship turned and far from the
// world's origin, the manipulator on it, a camera 20 units in front of it
// looking at it, a 1280x720 screen.
#include "ship_editor/manipulator.h"

#include <gtest/gtest.h>

#include "ship_editor/ship_build_cam.h"

namespace {

using platform::vec2;
using platform::vec3;

// Tests either send touches through Step, as a running frame would, or call StartDrag and the drag
// methods directly when they need exact distances.
class Manipulator : public ::testing::Test {
protected:
    void SetUp() override {
        in.set_screen_size(1280, 720);
        ship = &scene.create("ship");
        // The turn and the uneven position make the ship's frame differ from the world's, so code
        // that moves or snaps along world axes gives wrong numbers here.
        ship->set_position_and_rotation({100.3f, 0.0f, 50.7f}, platform::euler(0.0f, 30.0f, 0.0f));
        m = &CreateManipulator(scene, *ship, vec3(0.0f), platform::identity_rotation(), 2.0f, nullptr);
        object_cam = &scene.create("camera");
        // In front of the ship, looking back at it along its -z.
        object_cam->set_position_and_rotation(ship->transform_point({0.0f, 0.0f, 20.0f}),
                                              platform::look_rotation(-ship->forward()));
        m->cam = &object_cam->add<platform::camera>();
        // Keeps the last value reported, so a test can see both the start and the end of a drag.
        m->on_gizmo_move = [this](bool b) { gizmo = b; };
        // Reads the fixture's flag at call time, so a test can change it after SetUp.
        m->over_ui = [this](int) { return over_ui; };
        physics.sync_transforms();
    }
    // Passing true also finds inactive handles, which the rotate test relies on when it asks for a
    // hidden move handle. The result is null if no handle has that axis.
    anhor_axis* handle(MonipulatorAxis a) {
        for (anhor_axis* h : m->owner().get_all_in_children<anhor_axis>(true))
            if (h->axis == a) return h;
        return nullptr;
    }
    // The camera counts y up from the bottom while touches count down from the top, so y 500
    // becomes 220.
    vec2 on_screen(const vec3& world) const {
        const vec3 p = m->cam->world_to_screen_point(platform::dvec3(world), {1280, 720});
        return {p.x, 720.0f - p.y};  // top-left pixels, as touches come
    }
    // One whole frame: the touch is injected as fractions of the screen, begin_frame makes it
    // current, and then Step reads it. Pixel (640, 360) goes in as (0.5, 0.5).
    void touch(platform::touch_phase phase, const vec2& px) {
        in.inject_touch(0, phase, px.x / 1280.0f, px.y / 720.0f);
        in.begin_frame();
        m->Step(in);
    }
    // A drag along a move handle worth `units` along its axis, straight.
    void drag_units(float units) {
        m->last_mouse_pos = vec2(0.0f);
        m->screen_vector = vec2(-1.0f, 0.0f);  // the axis points right on the screen
        // Units divided by units per millimetre give millimetres, and those times px_per_mm give
        // pixels. The drag starts at zero, so this point is also the distance.
        m->DragMove({units / k_move_units_per_mm * m->px_per_mm, 0.0f});
    }

    // Must stay above physics, which is built from it and, by member order, destroyed before it.
    platform::scene scene;
    platform::physics_world physics{scene};
    platform::input_state in;
    platform::object* ship = nullptr;
    platform::object* object_cam = nullptr;
    manipulator* m = nullptr;
    bool gizmo = false;
    bool over_ui = false;
};

// Positions are compared in the ship's frame and exactly, because a snapped part must stand on the
// half-unit grid itself and not merely near it.
TEST_F(Manipulator, SnapsToHalfUnitsOfTheShipsOwnFrame) {
    anhor_axis* x = handle(MonipulatorAxis::x);
    ASSERT_TRUE(x);
    const struct {
        // Drags go to the nearest half: 0.3 is 0.6 of a step and rounds up to 0.5, while 0.7 is
        // 1.4 steps and falls back to 0.5.
        float drag, stands;
    } table[] = {{0.2f, 0.0f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.8f, 1.0f}, {-0.3f, -0.5f}};
    for (const auto& row : table) {
        // Back to zero for each row, so the result doesn't depend on the row before.
        m->owner().set_local_position(vec3(0.0f));
        m->StartDrag(*x, vec2(640.0f, 360.0f), {1280.0f, 720.0f}, 0);
        drag_units(row.drag);
        EXPECT_EQ(m->owner().local_position(), vec3(row.stands, 0.0f, 0.0f)) << row.drag;
        m->EndDrag();
    }
    // Slow drags still arrive: ten drags of 0.05 make one half-unit step.
    m->owner().set_local_position(vec3(0.0f));
    m->StartDrag(*x, vec2(640.0f, 360.0f), {1280.0f, 720.0f}, 0);
    m->last_mouse_pos = vec2(0.0f);
    m->screen_vector = vec2(-1.0f, 0.0f);
    // A single 0.05 rounds to no step at all, so the unused part of a drag has to be carried over
    // to the next; ten of them add up to 0.5.
    for (int i = 0; i < 10; ++i)
        m->DragMove(m->last_mouse_pos + vec2(0.05f / k_move_units_per_mm * m->px_per_mm, 0.0f));
    EXPECT_EQ(m->owner().local_position().x, 0.5f);
}

TEST_F(Manipulator, AMillimetreOfDragMovesAsFarOnEveryScreen) {
    anhor_axis* x = handle(MonipulatorAxis::x);
    ASSERT_TRUE(x);
    // With snapping on, both results would be rounded to the same half unit and a small difference
    // between the screens would be hidden.
    m->snaping = false;
    float moved[2] = {};
    // Dots per inch divided by 25.4 mm per inch: about 6.3 and 18.9 pixels per millimetre. Ten
    // millimetres are then about 63 and 189 pixels, and both must move the part equally far.
    const float densities[] = {160.0f / 25.4f, 480.0f / 25.4f};
    for (int i = 0; i < 2; ++i) {
        m->px_per_mm = densities[i];
        m->owner().set_local_position(vec3(0.0f));
        m->StartDrag(*x, vec2(640.0f, 360.0f), {1280.0f, 720.0f}, 0);
        m->last_mouse_pos = vec2(0.0f);
        m->screen_vector = vec2(-1.0f, 0.0f);
        m->DragMove({10.0f * densities[i], 0.0f});  // 10 mm
        moved[i] = m->owner().local_position().x;
        m->EndDrag();
    }
    EXPECT_NEAR(moved[0], 10.0f * k_move_units_per_mm, 1e-5f);
    EXPECT_NEAR(moved[1], moved[0], 1e-5f);
}

TEST_F(Manipulator, AFingerDragsAHandleAlongTheShipsAxisAndLetsGoOnCancel) {
    m->snaping = false;
    anhor_axis* x = handle(MonipulatorAxis::x);
    ASSERT_TRUE(x);
    const vec2 at = on_screen(x->owner().position());
    touch(platform::touch_phase::began, at);
    ASSERT_EQ(m->state, ManipulatorState::move);
    EXPECT_TRUE(gizmo);
    // The claim is held under the manipulator's own pointer, which lets other readers of the input
    // see that this finger is taken.
    EXPECT_EQ(in.claimed_by(0), m);
    // The ship's +x lies to the screen's left seen from its front.
    const vec2 ship_x = on_screen(ship->transform_point({1.0f, 0.0f, 0.0f})) - on_screen(ship->position());
    ASSERT_LT(ship_x.x, 0.0f);
    touch(platform::touch_phase::moved, at + glm::normalize(ship_x) * 20.0f * m->px_per_mm);
    const vec3 p = m->owner().local_position();
    EXPECT_NEAR(p.x, 20.0f * k_move_units_per_mm, 1e-3f);
    // The finger's path can't push the part off the handle's axis, so y and z stay at zero.
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // A cancelled touch ends the drag and gives the camera back.
    in.inject_touch(0, platform::touch_phase::canceled);
    in.begin_frame();
    m->Step(in);
    EXPECT_EQ(m->state, ManipulatorState::wait);
    EXPECT_FALSE(gizmo);
    EXPECT_EQ(m->owner().local_position(), p);
}

TEST_F(Manipulator, APressOverTheUiNeverStartsADrag) {
    over_ui = true;
    touch(platform::touch_phase::began, on_screen(handle(MonipulatorAxis::x)->owner().position()));
    EXPECT_EQ(m->state, ManipulatorState::wait);
    EXPECT_FALSE(gizmo);
    // The finger stays unclaimed, so the refused press isn't withheld from others.
    EXPECT_EQ(in.claimed_by(0), nullptr);
}

TEST_F(Manipulator, ALiftedFingerEndsTheDragWhereItLifted) {
    m->snaping = false;
    anhor_axis* x = handle(MonipulatorAxis::x);
    const vec2 at = on_screen(x->owner().position());
    touch(platform::touch_phase::began, at);
    // No moved phase comes in between, so the last 10 mm arrive with the lift itself and must
    // still be applied. Left on the screen is the ship's +x, hence the positive result.
    touch(platform::touch_phase::ended, at + vec2(-10.0f * m->px_per_mm, 0.0f));
    EXPECT_EQ(m->state, ManipulatorState::wait);
    EXPECT_FALSE(gizmo);
    EXPECT_GT(m->owner().local_position().x, 0.0f);
}

TEST_F(Manipulator, RotateKnobsFollowTheFingerAndSnapInFiveDegreeSteps) {
    // The mode decides which handles are active: the knobs appear and the move handles are hidden.
    m->SwitchMode(ManipulatorState::rotate);
    anhor_axis* yr = handle(MonipulatorAxis::yr);
    ASSERT_TRUE(yr && yr->owner().active_in_hierarchy());
    EXPECT_FALSE(handle(MonipulatorAxis::x)->owner().active_in_hierarchy());
    m->owner().set_local_rotation(platform::euler(60.0f, 0.0f, 0.0f));  // the y knob faces the camera side
    m->snaping = false;
    const vec3 knob_before = yr->owner().position();
    const vec2 at = on_screen(knob_before);
    const vec2 up = on_screen(knob_before + yr->owner().up()) - at;
    // A knob seen end-on would project to almost nothing, and normalising that would give a
    // meaningless direction.
    ASSERT_GT(glm::length(up), 1.0f);
    touch(platform::touch_phase::began, at);
    ASSERT_EQ(m->state, ManipulatorState::rotate);
    touch(platform::touch_phase::moved, at + glm::normalize(up) * 5.0f * m->px_per_mm);
    // The knob went the finger's way on the screen.
    const vec2 went = on_screen(yr->owner().position()) - at;
    EXPECT_GT(glm::dot(went, up), 0.0f);
    // Ends this drag, so that the snapping part below starts a new one.
    touch(platform::touch_phase::ended, at + glm::normalize(up) * 5.0f * m->px_per_mm);

    // With snapping: nothing until the drags add up, then exactly 5 degrees
    // about -y in the manipulator's own frame.
    m->snaping = true;
    m->owner().set_local_rotation(platform::identity_rotation());
    m->StartDrag(*yr, vec2(0.0f), {1280.0f, 720.0f}, 0);
    const platform::quat start = m->owner().local_rotation();
    m->last_mouse_pos = vec2(0.0f);
    // Taken from StartDrag, so the drags follow the direction the manipulator itself expects for
    // this knob.
    const vec2 dir = m->screen_vector;
    ASSERT_GT(glm::length(dir), 0.5f);
    const float step_px = 1.0f / k_turn_degrees_per_mm * m->px_per_mm;  // one degree of drag
    for (int i = 1; i < 10; ++i) {
        m->DragTurn(m->last_mouse_pos + dir * step_px, {1280.0f, 720.0f});
        // Put back after each drag, so that all of them push along the same screen direction.
        m->screen_vector = dir;
        EXPECT_EQ(m->owner().local_rotation(), start) << i;
    }
    // Nine equal drags left the rotation untouched. The tenth is 1 percent longer, so float
    // rounding in the sum can't leave it just short of the turning point.
    m->DragTurn(m->last_mouse_pos + dir * step_px * 1.01f, {1280.0f, 720.0f});
    // Multiplying on the right turns about the manipulator's own axis; on the left it would be the
    // parent's.
    const platform::quat want = start * glm::angleAxis(glm::radians(5.0f), vec3(0.0f, -1.0f, 0.0f));
    // The dot product of two unit quaternions is the cosine of half the angle between them, so 1
    // means equal; the tolerance allows about 0.16 degrees.
    EXPECT_NEAR(glm::dot(m->owner().local_rotation(), want), 1.0f, 1e-6f);
}

TEST(OrbitCamera, PitchStaysWithinTheLimitAfterTheSpeedFactor) {
    platform::scene scene;
    auto& cam = scene.create("cam").add<ship_build_cam>();
    platform::input_state in;
    in.set_screen_size(1280, 720);
    in.inject_touch(0, platform::touch_phase::began, 0.5f, 0.1f);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    // The finger slides from 0.1 to 1.0 of the screen height, far enough to push the pitch against
    // its limit.
    for (int i = 0; i < 30; ++i) {
        in.inject_touch(0, platform::touch_phase::moved, 0.5f, 0.1f + 0.03f * static_cast<float>(i + 1));
        in.begin_frame();
        cam.Step(in, 1.0f / 30.0f, false);
    }
    EXPECT_FLOAT_EQ(cam.pitch(), cam.max_x);
    EXPECT_GT(cam.owner().forward().z, 0.0f);  // looking down at the ship, never over the top
    // Back the other way it turns at once, with no wound-up angle to undo.
    in.inject_touch(0, platform::touch_phase::moved, 0.5f, 0.85f);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    // If the excess drag had been stored beyond the limit, this short move back would only eat
    // into it and the pitch would still stand at max_x.
    EXPECT_LT(cam.pitch(), cam.max_x);
}

TEST(OrbitCamera, AFingerThatBeganOverTheUiNeverTurnsIt) {
    platform::scene scene;
    auto& cam = scene.create("cam").add<ship_build_cam>();
    bool ui = true;
    cam.over_ui = [&](int) { return ui; };
    platform::input_state in;
    in.set_screen_size(1280, 720);
    in.inject_touch(0, platform::touch_phase::began, 0.5f, 0.5f);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    // Whether a finger belongs to the interface is settled when it goes down, so the changed
    // answer must not hand this finger to the camera.
    ui = false;  // slid off the button
    in.inject_touch(0, platform::touch_phase::moved, 0.9f, 0.5f);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    EXPECT_EQ(cam.yaw(), 0.0f);
    in.inject_touch(0, platform::touch_phase::ended);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    // A frame without touch events after the lift, so the old finger is gone before the new one
    // lands.
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    // A new finger on the scene turns it.
    in.inject_touch(1, platform::touch_phase::began, 0.5f, 0.5f);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    in.inject_touch(1, platform::touch_phase::moved, 0.6f, 0.5f);
    in.begin_frame();
    cam.Step(in, 1.0f / 30.0f, false);
    EXPECT_GT(cam.yaw(), 0.0f);
}

}  // namespace
