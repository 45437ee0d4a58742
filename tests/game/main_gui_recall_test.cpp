// The ship recall through the controller on a real planet: the ghost
// follows the aim, is red on the ship and green on open ground, confirming
// while green lands the ship there; the refusals leave everything as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_fixture.h"
#include "hud/natification_service.h"
#include "platform/physics.h"
#include "player/character.h"
#include "recall_aim.h"
#include "ship/call_ship_cube.h"
#include "ship/ship_recall.h"
#include "ship_tour.h"

namespace {

// Drives a headless game through recalling the ship. StartCallShip raises a ghost, the recall_aim
// helpers aim until it reaches the wanted state, and TryCallShip then either starts a landing or
// changes nothing. Game time passes only through g.seconds, which the step lambda wraps for the
// helpers. The first test follows an accepted recall to touchdown; the second goes through two
// refusals and then boarding. Both compare the controller's state with the ship's.
class Recall : public ::testing::Test {
protected:
    temp_folder dir;
};

// Searches the whole stack, so an alert from an earlier step matches too; clear the stack before
// expecting the same type again.
bool alerted(main_gui& mg, AlertType t) {
    const auto& stack = mg.natifications()->alerts_stack;
    return std::ranges::find(stack, t) != stack.end();
}

// A missing panel counts as off, so an expected "off" alone would also pass on a wrong path. The
// first test sees both of its paths on at some point, which rules that out.
bool panel_on(main_gui& mg, const char* path) {
    const platform::object* o = mg.panel(path);
    return o && o->active_in_hierarchy();
}

TEST_F(Recall, TheGhostIsRedOnTheShipGreenOnOpenGroundAndConfirmingLandsTheShipThere) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    const auto step = [&](float s) { g.seconds(s); };
    ship_tour::driver d{mg, step};
    d.stand_beside_ship(3.0f);
    ASSERT_TRUE(mg.aiming_at_ship());
    spaceship& ship = d.ship();
    const platform::vec3 stood_at = ship.owner().position();

    mg.StartCallShip();
    ASSERT_EQ(mg.state, MainState::call_ship);
    ASSERT_TRUE(mg.call_ship_temp);
    EXPECT_TRUE(panel_on(mg, "game/player_controls/control_panel/call_ship"));
    EXPECT_FALSE(panel_on(mg, "game/player_controls/control_panel/game"));
    character& c = *mg.GetCurPlayer();
    ASSERT_TRUE(recall_aim::at_ship(mg, step));
    // Aimed at the ship it stands on the ground under the aim, inside the ship.
    EXPECT_LT(glm::distance(mg.call_ship_temp->owner().position(), stood_at), ship.flight.collision_dist);
    EXPECT_FALSE(mg.call_ship_temp->CanCall());
    mg.TryCallShip();  // red: nothing happens
    EXPECT_EQ(mg.state, MainState::call_ship);
    EXPECT_EQ(ship.state(), ShipState::stay);
    EXPECT_EQ(ship.owner().position(), stood_at);

    ASSERT_TRUE(recall_aim::until_green(mg, step)) << "no open ground anywhere round the player";
    const platform::object& ghost = mg.call_ship_temp->owner();
    // Copied by value because confirming removes the ghost, and the reference above must not be
    // used after that.
    const platform::vec3 spot = ghost.position();
    const platform::vec3 rig = mg.GetCurCamera()->position();
    EXPECT_LT(glm::distance(spot, rig), k_call_ship_ray_length + 5.0f);
    planet_ground& ground = *c.cur_planet.get();
    const platform::vec3 up = platform::normalized(spot - ground.center());
    // Both lengths run from the planet's centre along the same direction, so their difference is
    // the height above ground: a ghost at 102 over ground at 100 stands 2 up.
    EXPECT_NEAR(glm::length(spot - ground.center()) - glm::length(ground.GetPosOnSphere(up)),
                k_call_ship_lift, 0.3f);

    mg.TryCallShip();
    EXPECT_EQ(mg.state, MainState::wait);
    EXPECT_FALSE(mg.call_ship_temp);
    EXPECT_FALSE(mg.owner_scene().find("call_ship_ghost"));
    EXPECT_TRUE(panel_on(mg, "game/player_controls/control_panel/game"));
    EXPECT_FALSE(panel_on(mg, "game/player_controls/control_panel/call_ship"));
    EXPECT_EQ(ship.state(), ShipState::landing);
    EXPECT_EQ(ship.flight.landing_up_poses.size(), 2u);  // from above the spot, down onto it
    ASSERT_TRUE(d.fly_while(ShipState::landing, 5.0f));
    EXPECT_EQ(ship.state(), ShipState::stay);
    EXPECT_LT(glm::distance(ship.owner().position(), spot), 1.0f);
    // The saved record has to follow the live ship to rest, or a reload would find it still
    // landing.
    EXPECT_EQ(mg.game_save->spaceship_state->state, ShipState::stay);
}

TEST_F(Recall, RefusalsLeaveTheShipAsItWas) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    const auto step = [&](float s) { g.seconds(s); };
    spaceship& ship = *mg.GetCurSpaceship();
    const platform::vec3 at = ship.owner().position();
    const platform::quat turned = ship.owner().rotation();

    // No planet under the ship (docked, or lost in a rebuild): refused.
    platform::weak<platform::object> home = ship.cur_planet;
    ship.cur_planet.reset();
    mg.StartCallShip();
    EXPECT_EQ(mg.state, MainState::wait);
    EXPECT_FALSE(mg.call_ship_temp);
    EXPECT_TRUE(alerted(mg, AlertType::cant_call_ship));
    EXPECT_TRUE(panel_on(mg, "game/player_controls/control_panel/game"));
    // The next refusal raises the same alert type, so a leftover entry would satisfy that check by
    // itself.
    mg.natifications()->alerts_stack.clear();
    ship.cur_planet = home;

    // A green ghost whose landing ray then finds no ground.
    mg.StartCallShip();
    ASSERT_TRUE(recall_aim::until_green(mg, step));
    const platform::layer_mask ground = ship.planet_layer;
    // An empty layer mask matches no collider. It is cleared only after the ghost is green and
    // restored right after the call, so just the confirming step misses the ground.
    ship.planet_layer = 0;
    mg.TryCallShip();
    ship.planet_layer = ground;
    EXPECT_TRUE(alerted(mg, AlertType::cant_call_ship));
    EXPECT_EQ(ship.state(), ShipState::stay);
    EXPECT_EQ(ship.owner().position(), at);
    EXPECT_EQ(ship.owner().rotation(), turned);
    // The flight body holds its own position beside the object's, so both must be unmoved; the
    // second of game time below would expose a landing that starts late.
    EXPECT_EQ(ship.flight.body.position, at);
    EXPECT_TRUE(ship.owner().get<platform::rigid_body>()->is_kinematic());
    EXPECT_EQ(mg.state, MainState::call_ship) << "the ghost stays up for another spot";
    g.seconds(1.0f);
    EXPECT_EQ(ship.owner().position(), at);

    // Boarding ends the recall.
    ship_tour::driver d{mg, step};
    d.stand_beside_ship(3.0f);
    mg.BoardShipButton();
    EXPECT_EQ(mg.state, MainState::wait);
    EXPECT_FALSE(mg.call_ship_temp);
}

}  // namespace
