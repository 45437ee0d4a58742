// One whole headless frame of a running game with its screens drawn (the
// ImGui panels, the layer and layout audit, the scene step), at a phone held
// upright and a desktop window: on foot with the HUD, with the inventory
// open, and with the tech tree open.
#include <benchmark/benchmark.h>

#include "game/game_fixture.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

enum screen { on_foot, inventory, tech_tree };

void BM_GameFrameWithScreens(benchmark::State& state) {
    const glm::ivec2 size = state.range(1) == 0 ? glm::ivec2(540, 960) : glm::ivec2(1280, 720);
    platform::set_log_min_level(platform::log_level::warning);
    platform::ui::config cfg;
    cfg.screen = size;
    platform::ui::init_headless(cfg);
    {
        temp_folder dir;
        headless_game g(dir.path());
        g.with_ui = true;
        g.input.set_screen_size(size.x, size.y);
        if (!g.start()) state.SkipWithError("the world was not built");
        switch (static_cast<screen>(state.range(0))) {
            case on_foot:
                break;
            case inventory:
                g.mg->OpenInventory();
                break;
            case tech_tree:
                g.mg->OpenTechTree();
                break;
        }
        g.seconds(1.0f);
        for (auto _ : state) g.frame();
    }
    platform::ui::shutdown();
    state.SetLabel(platform::cat(size.x, "x", size.y));
}
BENCHMARK(BM_GameFrameWithScreens)
    ->ArgsProduct({{on_foot, inventory, tech_tree}, {0, 1}})
    ->ArgNames({"screen", "landscape"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
