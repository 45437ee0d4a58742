// Ship weapons in a window, for a person to look at: a field of rocks
// under fire from the blaster, and the fast move's streaks round the hull
// ($VELMORA_SHOT_DIR/weapons_<stop>_<w>x<h>.png). Label "window"; the checks
// only guard against a blank frame.
#include <gtest/gtest.h>

#include <string>

#include "platform/image.h"
#include "platform/render.h"
#include "player/camera_mover.h"
#include "shot_window.h"
#include "universe/asteroid_field.h"
#include "warp_tour.h"
#include "windowed_game.h"

namespace {

TEST(WeaponsScreenshots, FieldUnderFireAndFastMoveStreaks) {
    windowed_game g("velmora_weapons_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;
    auto step = [&](float seconds) { g.step(seconds); };
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    step(2.0f);

    ship_tour::driver d{mg, step};
    auto shot = [&](const std::string& name, double min_lit) { g.shot("weapons", name, min_lit); };
    warp_tour::into_space(mg, d);
    if (HasFatalFailure()) return;
    mg.ShipControls()->SetThrottle(0.0f);
    d.ship().flight.move_cur_speed = 0.0f;
    step(4.0f);

    // A few rocks in view, near and far, and the blaster firing at the nearest.
    asteroid_manager& field = *mg.asteroids();
    ASSERT_GE(field.cur_asteroids.size(), 8u);
    platform::object& rig = *mg.GetCurCamera();
    const platform::vec3 f = rig.forward(), r = rig.right(), u = rig.up();
    const platform::vec3 places[] = {f * 140.0f,
                                     f * 220.0f + r * 70.0f + u * 20.0f,
                                     f * 260.0f - r * 90.0f - u * 10.0f,
                                     f * 380.0f + r * 160.0f + u * 60.0f,
                                     f * 420.0f - r * 200.0f + u * 90.0f,
                                     f * 90.0f - r * 60.0f + u * 35.0f};
    for (size_t i = 0; i < std::size(places); ++i) {
        platform::object& o = field.cur_asteroids[i]->owner();
        o.set_position(rig.position() + places[i]);
        o.set_active(true);
    }
    // The chase camera looks over the ship at the aim point; a camera off to
    // the side, still and looking at the nearest rock (so the guns aim
    // there), shows the bolts crossing to it.
    auto* mover = rig.get<camera_mover>();
    ASSERT_TRUE(mover);
    platform::object& side = mg.owner_scene().create("side_camera");
    const platform::vec3 ship_at = d.ship().owner().position();
    const platform::vec3 target = rig.position() + places[0];
    side.set_position(ship_at + r * 45.0f + u * 12.0f - f * 25.0f);
    side.set_rotation(platform::look_rotation(glm::normalize(target - side.position()), u));
    mover->SetTarget(&side, true, false);
    step(0.1f);
    mg.ShipShootButtonPress(true);
    step(0.3f);
    shot("field_fire", 0.05);
    step(0.4f);
    shot("impact", 0.05);
    mg.ShipShootButtonPress(false);
    mover->SetTarget(d.ship().camera_target.get(), false, true);
    step(0.5f);
    shot("chase_view", 0.05);

    warp_tour::install(mg, SpaceshipTechType::fast_move_engine, 100.0f);
    mg.ShipStartFastMove();
    ASSERT_EQ(mg.state, MainState::start_fast_move);
    step(3.2f);
    ASSERT_TRUE(d.ship().IsFastMove());
    step(4.0f);
    shot("fast_move", 0.05);
    mg.ShipStopFastMove();
}

}  // namespace
