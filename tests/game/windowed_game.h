#pragma once
// A real window with a game started on the shipped data, for the screenshot
// tests that play a round. Everything the controller borrows is a member, so
// it lives as long as the game; the data folder is removed at the end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bases/block_templates.h"
#include "game/main_gui_scene.h"
#include "hud/sound_bank.h"
#include "items/catalogue_load.h"
#include "items/new_game.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "shot_window.h"
#include "texts/text_tables.h"
#include "universe/system_data.h"

struct windowed_game {
    // `size_variable` may name an environment variable holding WxH; else
    // the size the binary was built for, if any.
    windowed_game(const std::string& name, const char* size_variable) {
        const char* size = std::getenv(size_variable);
#ifdef VELMORA_WINDOW_SIZE
        if (!size) size = VELMORA_WINDOW_SIZE;
#endif
        if (size) std::sscanf(size, "%dx%d", &w, &h);
        platform::engine_config cfg;
        cfg.width = w;
        cfg.height = h;
        engine = platform::engine::create(cfg, &error);
        if (!engine) return;
        folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        prefs = platform::prefs(folder / "prefs.json");
        main_gui_services s;
        s.new_game = &new_game.content;
        s.texts = texts.texts.get();
        s.catalogue = &catalogue.catalogue;
        s.universe = &universe;
        s.base_blocks = &base_blocks.data;
        s.audio = &engine->audio();
        s.input = &engine->input();
        s.shaders = &engine->gfx().shaders();
        s.prefs = &prefs;
        s.save_folder = folder;
        s.privacy_url = "https://velmora.example.com/privacy";
        mg = &build_game_scene(engine->world(), s, &sounds);
        engine->set_ui([this] { mg->DrawUI(); });
        mg->PrivacyAccept();
    }
    ~windowed_game() {
        engine.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    windowed_game(const windowed_game&) = delete;

    // Steps whole frames for `seconds` of game time.
    void step(float seconds) {
        const double until = engine->world().time().time + seconds;
        while (engine->world().time().time < until)
            if (!engine->step_frame()) {
                ADD_FAILURE() << "the engine quit";
                return;
            }
    }

    // Writes the next frame as <prefix>_<name>_<w>x<h>.png in the shot folder;
    // more than `min_lit` of it must be lit, so a black or blank frame fails.
    void shot(const std::string& prefix, const std::string& name, double min_lit) {
        const auto path = test_shots::shot_dir() /
                          (prefix + "_" + name + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        engine->gfx().request_screenshot(path);
        engine->step_frame();
        EXPECT_TRUE(engine->gfx().screenshot_result().value_or(false)) << path;
        platform::image img;
        if (engine->gfx().capture(img)) {
            EXPECT_GT(test_shots::lit_share(img), min_lit) << name;
        }
    }

    int w = 1280, h = 720;
    std::string error;
    localizator_start texts =
        start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    catalogue_load_result catalogue = load_catalogue(shipped_catalogue_path());
    universe_data universe = load_universe_data(universe_data_folder());
    sound_bank sounds = load_sound_bank(shipped_sound_bank_path());
    new_game_load_result new_game = load_new_game(shipped_new_game_path(), catalogue.catalogue);
    base_block_load_result base_blocks = load_base_blocks(shipped_base_blocks_path());
    std::filesystem::path folder;
    platform::prefs prefs;
    std::unique_ptr<platform::engine> engine;
    main_gui* mg = nullptr;
};
