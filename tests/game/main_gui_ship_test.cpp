// The ship's round through the controller, headless, and the save it leaves.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "save/save_file.h"
#include "ship_tour.h"

namespace {

// Plays ship journeys in one headless game, then starts another from the same folder to see what
// the save brings back. The first game lives in an inner block, so it is gone before its save is
// read. One journey ends landed on a planet with the player aboard, the other docked at a station,
// from where the restored ship must still be able to leave. The shared driver steers the ship and
// advances time through the lambda it is given.
class ShipRound : public ::testing::Test {
protected:
    temp_folder dir;
};

TEST_F(ShipRound, BoardsFliesDocksWalksLandsScansAndReloadsTheSame) {
    std::int32_t seed = 0;
    platform::vec3 landed(0.0f);
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        ship_tour::driver d{*g.mg, [&](float s) { g.seconds(s); }};
        d.run();
        // A fatal assertion inside run() returns only from run(), so the test has to stop here
        // itself.
        if (HasFailure()) return;
        // The seed identifies the planet across the reload, where pointers from this game mean
        // nothing.
        seed = d.start_planet()->planet_data.seed;
        landed = d.ship().owner().position();
        const GameSave& s = *g.mg->game_save;
        EXPECT_EQ(s.spaceship_state->state, ShipState::stay);
        // No player is stored while aboard, which is why the restored game has no current player
        // either.
        EXPECT_EQ(s.player_data, nullptr);
    }
    save::save_file f(dir.path());
    save::load_result r = f.LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded);
    EXPECT_EQ(r.game->spaceship_state->state, ShipState::stay);
    EXPECT_NE(std::find(r.game->scaned_planets.begin(), r.game->scaned_planets.end(), seed),
              r.game->scaned_planets.end());

    headless_game again(dir.path());
    ASSERT_TRUE(again.start());
    spaceship* ship = again.mg->GetCurSpaceship();
    ASSERT_TRUE(ship);
    EXPECT_EQ(ship->state(), ShipState::stay);
    EXPECT_FALSE(again.mg->GetCurPlayer());
    EXPECT_TRUE(again.mg->ShipControls()->start_shown);
    ASSERT_TRUE(ship->GetCurPlanet());
    EXPECT_EQ(ship->GetCurPlanet()->get<planet>()->planet_data.seed, seed);
    again.seconds(2.0f);
    EXPECT_EQ(ship->state(), ShipState::stay);  // it stays on the gear
}

}  // namespace

namespace {

TEST_F(ShipRound, ASavedDockedShipFindsItsLaneAgain) {
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        ship_tour::driver d{*g.mg, [&](float s) { g.seconds(s); }};
        d.stand_beside_ship(3.0f);
        ASSERT_TRUE(g.mg->aiming_at_ship());
        g.mg->BoardShipButton();
        d.ship().Init(ShipState::fly);  // straight to the station, as if flown there
        space_station* st = g.mg->owner_scene().find_first<space_station>(true);
        ASSERT_TRUE(st);
        platform::object* enter = st->owner().find_child("enter");
        // Starts 20 units before the entrance, facing in: with the entrance at z = 0 and forward
        // along +z, the ship sits at z = -20 and flies straight into it.
        d.ship().owner().set_position_and_rotation(enter->position() - enter->forward() * 20.0f,
                                                   platform::look_rotation(enter->forward(), enter->up()));
        d.ship().SetRotation(platform::look_rotation(enter->forward(), enter->up()));
        ASSERT_TRUE(d.fly_while(ShipState::fly, 5.0f));
        ASSERT_TRUE(d.fly_while(ShipState::landing, 10.0f));
        ASSERT_EQ(d.ship().state(), ShipState::stay);
        g.seconds(3.0f);  // past the cool-down of the boarding's save
        g.mg->SaveGameData();
        // Without this check, a skipped save would leave the reload reading the one made on
        // boarding.
        ASSERT_EQ(g.mg->last_save->outcome, save::save_outcome::written);
    }
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    spaceship* ship = g.mg->GetCurSpaceship();
    ASSERT_TRUE(ship);
    EXPECT_EQ(ship->state(), ShipState::stay);
    space_station* st = ship->GetCurStation();
    ASSERT_TRUE(st) << "the station's region did not take the ship in";
    EXPECT_TRUE(st->GetStartFlyPath(*ship)) << "no lane marked for the restored ship";
    EXPECT_FALSE(ship->GetCurPlanet());
    g.mg->StartFly();
    ship_tour::driver d{*g.mg, [&](float s) { g.seconds(s); }};
    ASSERT_TRUE(d.fly_while(ShipState::stay, 1.0f));
    ASSERT_TRUE(d.fly_while(ShipState::start, 10.0f));
    EXPECT_EQ(ship->state(), ShipState::fly);
    // The lane must be given up once the ship has left, not stay marked for it.
    EXPECT_FALSE(st->GetStartFlyPath(*ship));
}

}  // namespace
