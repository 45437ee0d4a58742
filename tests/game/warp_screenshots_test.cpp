// Fast move and warp in a window, for a person to look at: the countdown's
// ring, the streak at speed and the arrival at rest in the next system
// ($VELMORA_SHOT_DIR/warp_<stop>_<w>x<h>.png). It also prints the longest
// main-thread frame of the warp (no check: the figure depends on the
// machine). Label "window"; the checks only guard against a blank frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/main_gui_scene.h"
#include "hud/sound_bank.h"
#include "items/catalogue_load.h"
#include "items/new_game.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "shot_window.h"
#include "texts/text_tables.h"
#include "universe/system_data.h"
#include "warp_tour.h"
#include "windowed_game.h"

namespace {

TEST(WarpScreenshots, CountdownStreakAndArrival) {
    windowed_game g("velmora_warp_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;

    auto step = [&](float seconds) { g.step(seconds); };
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    step(2.0f);

    ship_tour::driver d{mg, step};
    auto shot = [&](const std::string& name, double min_lit) {
        step(0.5f);
        g.shot("warp", name, min_lit);
    };
    warp_tour::into_space(mg, d);
    if (HasFatalFailure()) return;
    warp_tour::install(mg, SpaceshipTechType::fast_move_engine, 100.0f);
    // Toward the planet on the info panel; the countdown half-way.
    mg.ShipStartFastMove();
    ASSERT_EQ(mg.state, MainState::start_fast_move);
    step(1.0f);
    shot("countdown", 0.2);
    step(2.0f);
    ASSERT_TRUE(d.ship().IsFastMove());
    step(6.0f);
    shot("streak", 0.2);
    mg.ShipStopFastMove();

    warp_tour::install(mg, SpaceshipTechType::varp_engine, 100.0f);
    mg.OpenSpaceMap();
    space_map& map = *mg.star_map_view();
    const int cur = map.model().IndexOfSeed(mg.game_save->cur_system_seed);
    const std::vector<int> reach = ReachableSystems(map.model().systems(), cur, mg.GetCurShipVarpDist());
    ASSERT_FALSE(reach.empty());
    step(0.5f);
    mg.OpenSystemInfo(*map.SystemObject(reach.front()));
    shot("map", 0.02);
    double worst_ms = 0.0;
    int worst_frame = 0;
    mg.MoveToSystem();
    for (int i = 0; i < 120; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        engine->step_frame();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms > worst_ms) {
            worst_ms = ms;
            worst_frame = i;
        }
    }
    std::printf("warp: longest frame of the 120 after the jump: %.2f ms (frame %d)\n", worst_ms, worst_frame);
    shot("arrival", 0.02);
    EXPECT_LT(glm::length(d.ship().owner().position()), 1.0f);
}

}  // namespace
