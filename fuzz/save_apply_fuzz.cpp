// libFuzzer target for what the game does with a save that parses: the bytes
// become save.sav of a headless game, which starts from it, draws its panels
// with the inventory open, and saves. Nothing may crash, hang or trip the
// sanitizers, and the save written back must pass the load checks unchanged
// (no value out of bounds survives a round through the game).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>

#include "game/game_fixture.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "save/save_checks.h"
#include "save/save_codec.h"
#include "save/save_file.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path f = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("velmora_apply_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return f;
}

// One frame in the engine's order: input, panels, scene.
void frame(headless_game& g) {
    g.input.begin_frame();
    platform::ui::begin_frame(g.input, 1.0f / 30.0f);
    g.mg->DrawUI();
    g.scene->step(1.0f / 30.0f);
    platform::ui::end_frame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::set_log_min_level(platform::log_level::error);
    shipped_game_data::get();  // loaded once, as the app does
    return platform::ui::init_headless() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!save::read_save(std::span(data, size)).game) return 0;  // the reader's target covers refusals
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / save::k_save_file_name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        headless_game g(folder());
        g.mg->StartGame();
        for (int i = 0; i < 30 * 10 && !g.mg->world_built; ++i) frame(g);
        if (!g.mg->world_built || g.mg->save_damaged) std::abort();  // a parsed save must start
        g.mg->OpenInventory();
        for (int i = 0; i < 3 + 3 * 30 + 3; ++i) frame(g);  // and past the save cooldown
        g.mg->SaveGameData();
        if (!g.mg->last_save || g.mg->last_save->outcome != save::save_outcome::written) std::abort();
    }
    save::load_result back = save::save_file(folder()).LoadGameData();
    if (!back.game || save::check_loaded_save(*back.game) != 0) std::abort();
    return 0;
}
