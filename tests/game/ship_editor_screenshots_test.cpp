// The design run in a window, for a person to look at: the same run as the
// headless test, with a screenshot at each stop
// ($VELMORA_SHOT_DIR/ship_editor_<stop>_<w>x<h>.png): the new design's
// cabin, a part being placed, the built ship, and the ship in flight. The
// window size comes from VELMORA_SHIP_SHOT_SIZE ("1280x720" unless set).
// Label "window"; the checks only guard against a blank frame.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/image.h"
#include "platform/render.h"
#include "ship_editor_tour.h"
#include "shot_window.h"
#include "windowed_game.h"

namespace {

TEST(ShipEditorScreenshots, TheDesignRunInAWindow) {
    windowed_game g("velmora_ship_editor_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;
    const int w = g.w, h = g.h;
    auto step = [&](float seconds) { g.step(seconds); };
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    step(2.0f);

    ship_editor_tour::driver d{mg, step, {static_cast<float>(w), static_cast<float>(h)}};
    d.shot = [&](const std::string& name) {
        step(0.5f);
        // Out in space most of the frame is the night sky.
        g.shot("ship_editor", name, name == "flight" ? 0.05 : 0.2);
    };
    d.dock();
    if (HasFatalFailure()) return;
    d.stock();
    d.use_terminal();
    if (HasFatalFailure()) return;
    d.design();
    if (HasFatalFailure()) return;
    d.fly();
}

}  // namespace
