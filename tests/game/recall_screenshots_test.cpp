// The ship recall and the death screen in a window, for a person to look
// at ($VELMORA_SHOT_DIR/recall_<stop>_<w>x<h>.png): the ghost red on the
// ship, the ghost green on open ground, the death screen over the view and
// the station floor after the respawn. The window size comes from
// VELMORA_SHIP_SHOT_SIZE ("1280x720" unless set). Label "window"; the checks
// guard against a blank frame and a death screen that does not cover it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/dead_screen.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/render.h"
#include "player/character.h"
#include "recall_aim.h"
#include "ship_tour.h"
#include "shot_window.h"
#include "windowed_game.h"

namespace {

// The share of pixels clearly redder than they are green or blue.
double red_share(const platform::image& img) {
    long n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.pixel(x, y);
            n += p[0] > std::max(p[1], p[2]) + 12;
        }
    return double(n) / (double(img.width) * img.height);
}

TEST(RecallScreenshots, GhostsAndTheDeathScreenInAWindow) {
    windowed_game g("velmora_recall_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;
    const auto step = [&](float seconds) { g.step(seconds); };
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    step(2.0f);

    platform::image img;
    const auto shot = [&](const std::string& name) {
        step(0.3f);
        const auto path = test_shots::shot_dir() /
                          ("recall_" + name + "_" + std::to_string(g.w) + "x" + std::to_string(g.h) + ".png");
        engine->gfx().request_screenshot(path);
        engine->step_frame();
        EXPECT_TRUE(engine->gfx().screenshot_result().value_or(false)) << path;
        ASSERT_TRUE(engine->gfx().capture(img));
        EXPECT_GT(test_shots::lit_share(img), 0.05) << name;
    };

    ship_tour::driver d{mg, step};
    d.stand_beside_ship(12.0f);
    mg.StartCallShip();
    ASSERT_TRUE(mg.call_ship_temp);
    ASSERT_TRUE(recall_aim::at_ship(mg, step));
    ASSERT_FALSE(mg.call_ship_temp->CanCall());
    shot("red");

    ASSERT_TRUE(recall_aim::until_green(mg, step));
    shot("green");
    mg.CancelCallShip();

    mg.GetCurPlayer()->AddDamageToHealth(200.0f);
    step(1.2f);
    ASSERT_TRUE(mg.DeadScreen()->shown());
    shot("dead");
    EXPECT_GT(red_share(img), 0.3) << "the death screen does not cover the view";
    step(3.5f);
    ASSERT_TRUE(mg.GetCurPlayer());
    shot("station");
}

}  // namespace
