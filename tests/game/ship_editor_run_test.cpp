// A whole design run through the controller and the editor's buttons,
// headless: docked, the terminal used, a 10-part ship built by taps with
// mirrored pairs, flown off the deck, saved and loaded back the same.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "save/save_file.h"
#include "ship_editor/mirror.h"
#include "ship_editor_tour.h"

namespace {

std::vector<std::vector<float>> numbers(const SpaceshipData& d) {
    std::vector<std::vector<float>> out;
    for (const auto& b : d.blocks) {
        const TRS& t = *b->trs;
        out.push_back(
            {static_cast<float>(b->block_type), t.xp, t.yp, t.zp, t.xa, t.ya, t.za, t.wa, t.xs, t.ys, t.zs});
    }
    return out;
}

TEST(ShipEditorRun, BuildsATenPartShipWithMirroringFliesItAndReloadsItTheSame) {
    temp_folder dir;
    ASSERT_TRUE(platform::ui::init_headless());
    std::vector<std::vector<float>> built;
    std::string name;
    {
        headless_game g(dir.path());
        g.with_ui = true;
        ASSERT_TRUE(g.start());
        ship_editor_tour::driver d{*g.mg, [&](float s) { g.seconds(s); }};
        d.dock();
        if (HasFatalFailure()) return;
        d.stock();
        d.use_terminal();
        if (HasFatalFailure()) return;
        d.design();
        if (HasFatalFailure()) return;
        const SpaceshipData& data = *d.editor().temp_ship_data;
        // The pairs are reflections of each other across the ship's x plane.
        for (size_t i : {3u, 5u, 7u}) {
            const TRS& a = *data.blocks[i]->trs;
            const TRS& b = *data.blocks[i + 1]->trs;
            const part_pose twin = MirrorPose({a.GetPos(), a.GetRot(), a.GetScale()}, {1.0f, 0.0f, 0.0f});
            EXPECT_EQ(b.GetPos(), twin.position) << i;
            EXPECT_EQ(b.GetScale(), twin.scale) << i;
        }
        built = numbers(data);
        name = data.ship_name.value_or("");
        d.fly();
        if (HasFatalFailure()) return;
        g.seconds(3.5f);  // past the save cooldown
        g.mg->SaveGameData();
    }
    {
        headless_game again(dir.path());
        ASSERT_TRUE(again.start());
        spaceship* ship = again.mg->GetCurSpaceship();
        ASSERT_TRUE(ship && ship->ship_data);
        EXPECT_EQ(ship->ship_data->ship_name.value_or(""), name);
        EXPECT_EQ(numbers(*ship->ship_data), built);
        EXPECT_EQ(ship->owner().find_child("mesh")->children().size(), 10u);
    }
    platform::ui::shutdown();
}

}  // namespace
