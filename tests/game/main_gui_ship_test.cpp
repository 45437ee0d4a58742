// The ship's round through the controller, headless, and the save it leaves.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "save/save_file.h"
#include "ship_tour.h"

namespace {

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
        if (HasFailure()) return;
        seed = d.start_planet()->planet_data.seed;
        landed = d.ship().owner().position();
        const GameSave& s = *g.mg->game_save;
        EXPECT_EQ(s.spaceship_state->state, ShipState::stay);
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
