// Fast move and warp through the controller, headless: the countdown, the
// fuel running out, a region during the countdown, and a warp to the nearest
// reachable system that a save and a load bring back.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "save/save_file.h"
#include "warp_tour.h"

namespace {

class Warp : public ::testing::Test {
protected:
    temp_folder dir;
};

TEST_F(Warp, FastMoveCountsDownBurnsFuelAndStopsAtZero) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    // The driver advances time through this callback, so its manoeuvres run in the same game's
    // frames. It captures the game by reference, which must therefore outlive the driver.
    ship_tour::driver d{mg, [&](float s) { g.seconds(s); }};
    warp_tour::into_space(mg, d);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;

    // The reference is to the installed engine, so setting its energy later refuels the ship
    // directly. An energy of 0.005 already counts as empty, while the 0.02 used further down is
    // enough to start.
    SpaceshipTech& engine = warp_tour::install(mg, SpaceshipTechType::fast_move_engine, 0.005f);
    mg.ShipStartFastMove();
    EXPECT_EQ(mg.state, MainState::wait) << "an empty engine starts no countdown";

    // A region entered during the countdown cancels it.
    engine.energy = 5.0f;
    mg.ShipStartFastMove();
    ASSERT_EQ(mg.state, MainState::start_fast_move);
    g.seconds(1.0f);
    EXPECT_EQ(mg.countdown().number(), 2);
    platform::object& home = *mg.planet_generator()->planets_in_system.front().planet_obj;
    mg.ShipNearSomeOrbit(true, home);
    EXPECT_EQ(mg.state, MainState::wait);
    EXPECT_FALSE(mg.ShipControls()->countdown_shown);
    // Longer than what was left of the countdown, so one that was merely hidden and still running
    // would show up as a fast move.
    g.seconds(3.0f);
    EXPECT_FALSE(d.ship().IsFastMove());
    mg.ShipStartFastMove();
    EXPECT_EQ(mg.state, MainState::wait) << "no fast move inside a region";
    mg.ShipNearSomeOrbit(false, home);

    // 0.02 of energy: the countdown starts, the first second of fast move
    // empties the engine and ends it, never below zero.
    engine.energy = 0.02f;
    mg.ShipStartFastMove();
    ASSERT_EQ(mg.state, MainState::start_fast_move);
    EXPECT_TRUE(mg.ShipControls()->countdown_shown);
    // Together with the 0.2 seconds that follow, this brackets the three-second countdown: no fast
    // move at 2.9, fast move at 3.1.
    g.seconds(2.9f);
    EXPECT_FALSE(d.ship().IsFastMove());
    g.seconds(0.2f);
    ASSERT_TRUE(d.ship().IsFastMove());
    EXPECT_EQ(mg.state, MainState::wait);
    EXPECT_TRUE(mg.AsteroidsAreTriggers());
    const platform::vec3 from = d.ship().owner().position();
    g.seconds(0.5f);
    EXPECT_GT(glm::distance(d.ship().owner().position(), from), 1.0f) << "the fast move goes nowhere";
    // With the half second before it, this passes the one-second mark of the fast move, at which
    // the fuel is taken and the move ends.
    g.seconds(0.6f);
    EXPECT_FALSE(d.ship().IsFastMove());
    EXPECT_EQ(d.ship().state(), ShipState::fly);
    EXPECT_FLOAT_EQ(engine.energy, 0.0f);
    EXPECT_FALSE(mg.AsteroidsAreTriggers());
    EXPECT_FLOAT_EQ(mg.ShipControls()->throttle(), 0.0f);
}

TEST_F(Warp, ToTheNearestReachableSystemAndBackFromTheSave) {
    std::int32_t target_seed = 0;
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        ship_tour::driver d{mg, [&](float s) { g.seconds(s); }};
        warp_tour::into_space(mg, d);
        if (HasFatalFailure()) return;
        SpaceshipTech& varp = warp_tour::install(mg, SpaceshipTechType::varp_engine, 100.0f);
        // Gives the ship throttle and time to pick up speed, so the zeros checked after the warp
        // show that it resets both.
        mg.ShipControls()->SetThrottle(0.6f);
        g.seconds(0.5f);

        mg.OpenSpaceMap();
        space_map& map = *mg.star_map_view();
        // The map addresses systems by index while the save names them by seed, so the current
        // seed is turned into an index before asking which systems are in reach.
        const int cur = map.model().IndexOfSeed(mg.game_save->cur_system_seed);
        const std::vector<int> reach = ReachableSystems(map.model().systems(), cur, mg.GetCurShipVarpDist());
        ASSERT_FALSE(reach.empty()) << "the warp engine reaches no system";
        space_system* ss = map.SystemObject(reach.front());
        ASSERT_TRUE(ss);
        // Copied out because the map and its game are gone by the time the save is checked.
        target_seed = ss->info.seed;
        mg.OpenSystemInfo(*ss);
        mg.MoveToSystem();
        EXPECT_FALSE(mg.SpaceMapIsOpen());
        // One warp has taken 50 of the 100, so the 10 set further down cannot pay for another.
        EXPECT_FLOAT_EQ(varp.energy, 50.0f);
        EXPECT_EQ(mg.game_save->cur_system_seed, target_seed);
        g.seconds(3.0f);
        EXPECT_EQ(d.ship().state(), ShipState::fly);
        EXPECT_LT(glm::length(d.ship().owner().position()), 1.0f);
        EXPECT_FLOAT_EQ(mg.ShipControls()->throttle(), 0.0f);
        EXPECT_FLOAT_EQ(d.ship().flight.move_cur_speed, 0.0f);
        ASSERT_FALSE(mg.planet_generator()->planets_in_system.empty());
        mg.SaveGameData();

        // Too little fuel for a second warp: nothing happens.
        mg.OpenSpaceMap();
        mg.OpenSystemInfo(*map.SystemObject(reach.front()));
        varp.energy = 10.0f;
        mg.MoveToSystem();
        EXPECT_EQ(mg.game_save->cur_system_seed, target_seed);
        EXPECT_FLOAT_EQ(varp.energy, 10.0f);
        mg.CloseSpaceMap();
    }
    save::save_file f(dir.path());
    save::load_result r = f.LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded);
    EXPECT_EQ(r.game->cur_system_seed, target_seed);
    ASSERT_TRUE(r.game->spaceship_state && r.game->spaceship_state->coordinates_pos);
    // The file must hold the origin exactly, whereas the flying ship is allowed up to a unit of
    // drift from it.
    EXPECT_EQ(r.game->spaceship_state->coordinates_pos->GetPos(), platform::vec3(0.0f));

    // A second game on the same folder, to show that the ship comes back flying and at rest in the
    // new system, not at the start planet.
    headless_game again(dir.path());
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.mg->game_save->cur_system_seed, target_seed);
    spaceship* ship = again.mg->GetCurSpaceship();
    ASSERT_TRUE(ship);
    EXPECT_EQ(ship->state(), ShipState::fly);
    EXPECT_LT(glm::length(ship->owner().position()), 1.0f);
    EXPECT_FLOAT_EQ(ship->flight.move_cur_speed, 0.0f);
}

}  // namespace
