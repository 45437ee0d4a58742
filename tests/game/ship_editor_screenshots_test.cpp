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
        const auto path = test_shots::shot_dir() /
                          ("ship_editor_" + name + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        {
            const platform::object* c = mg.GetCurCamera();
            std::fprintf(stderr, "DBG %s rig %f %f %f fwd %f %f %f up %f %f %f\n", name.c_str(), c->position().x,
                         c->position().y, c->position().z, c->forward().x, c->forward().y, c->forward().z, c->up().x,
                         c->up().y, c->up().z);
            for (const platform::camera* k : mg.owner_scene().find_all<platform::camera>(false))
                std::fprintf(stderr, "DBG camera on %s depth %f pos %f %f %f\n", k->owner().name().c_str(), k->depth,
                             k->owner().position().x, k->owner().position().y, k->owner().position().z);
        }
        engine->gfx().request_screenshot(path);
        engine->step_frame();
        EXPECT_TRUE(engine->gfx().screenshot_result().value_or(false)) << path;
        platform::image img;
        if (engine->gfx().capture(img)) {
            EXPECT_GT(test_shots::lit_share(img), 0.2) << name;
        }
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
