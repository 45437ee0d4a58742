// The ship's round in a window, for a person to look at: the game built as
// the app builds it, driven through the same tour as the headless test, a
// screenshot at each stop ($VELMORA_SHOT_DIR/ship_<stop>_<w>x<h>.png): on
// the ground beside the ship, landed, in flight over the terrain, docked and
// on the station's deck. The window size comes from VELMORA_SHIP_SHOT_SIZE
// ("1280x720" unless set). Label "window"; the checks only guard against a
// blank frame.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "ship_tour.h"
#include "shot_window.h"
#include "texts/text_tables.h"
#include "universe/system_data.h"
#include "windowed_game.h"

namespace {

TEST(ShipScreenshots, TheRoundInAWindow) {
    windowed_game g("velmora_ship_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;

    auto step = [&](float seconds) { g.step(seconds); };
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    step(2.0f);

    ship_tour::driver d{mg, step};
    d.shot = [&](const std::string& name) {
        step(0.5f);
        g.shot("ship", name, 0.2);
    };
    d.run();
}

}  // namespace
