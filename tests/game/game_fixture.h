#pragma once
// A headless game built the way the app builds it: shipped texts, catalogue,
// universe and sounds, a silent audio device, a scripted input and its own
// save folder and preferences. Frames step 1/30 s.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "bases/block_templates.h"
#include "game/main_gui_scene.h"
#include "hud/sound_bank.h"
#include "items/catalogue_load.h"
#include "items/new_game.h"
#include "platform/audio.h"
#include "platform/data_folder.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "texts/text_tables.h"
#include "universe/system_data.h"

struct shipped_game_data {
    localizator_start texts =
        start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    catalogue_load_result catalogue = load_catalogue(shipped_catalogue_path());
    new_game_load_result new_game = load_new_game(shipped_new_game_path(), catalogue.catalogue);
    universe_data universe = load_universe_data(universe_data_folder());
    sound_bank sounds = load_sound_bank(shipped_sound_bank_path());
    base_block_load_result base_blocks = load_base_blocks(shipped_base_blocks_path());

    static const shipped_game_data& get() {
        static const shipped_game_data data;
        return data;
    }
};

// A folder removed with the fixture.
class temp_folder {
public:
    temp_folder() {
        static std::atomic<int> n{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("velmora_game_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~temp_folder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class headless_game {
public:
    // `backdrop`: the app's start screen goes first, with a camera of its own
    // that is switched off once the world is built.
    // `texts`: another language than the shipped English.
    // `store_url`: a store server; empty: the local store in `folder`, its
    // requests each held back `store_delay`.
    explicit headless_game(const std::filesystem::path& folder, bool backdrop = false,
                           localizator* texts = nullptr, std::string store_url = {},
                           std::chrono::milliseconds store_delay = {})
        : audio(platform::audio_device_options{true, 32}), prefs(folder / "prefs.json") {
        scene = std::make_unique<platform::scene>();
        scene->add_system(audio);
        physics = std::make_unique<platform::physics_world>(*scene);
        if (backdrop) {
            platform::object& root = scene->create("start_backdrop");
            platform::object& cam = scene->create("camera", &root);
            cam.set_position({0.0f, 0.0f, -4.2f});
            cam.add<platform::camera>().depth = 5.0f;
        }
        const shipped_game_data& d = shipped_game_data::get();
        main_gui_services s;
        s.texts = texts ? texts : d.texts.texts.get();
        s.catalogue = &d.catalogue.catalogue;
        s.new_game = &d.new_game.content;
        s.universe = &d.universe;
        s.base_blocks = &d.base_blocks.data;
        s.audio = &audio;
        s.input = &input;
        s.prefs = &prefs;
        s.save_folder = folder;
        s.privacy_url = "https://velmora.example.com/privacy";
        s.store_url = std::move(store_url);
        s.local_store_delay = store_delay;
        mg = &build_game_scene(*scene, s, &d.sounds);
    }
    ~headless_game() {
        physics.reset();  // as the engine ends: the world first, then the scene
        scene.reset();
    }

    // With `with_ui` (the test owns a headless UI) each frame runs the
    // controller's screens as the engine does.
    void frame() {
        input.begin_frame();
        if (with_ui) {
            platform::ui::begin_frame(input, 1.0f / 30.0f);
            mg->DrawUI();
        }
        scene->step(1.0f / 30.0f);
        if (with_ui) platform::ui::end_frame();
    }
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s * 30.0f)); ++i) frame();
    }
    // Presses start and steps until the world is built and the splash gone.
    bool start() {
        mg->StartGame();
        for (int i = 0; i < 30 * 10 && !mg->world_built; ++i) frame();
        seconds(1.0f);
        return mg->world_built;
    }
    void press_key(platform::key k) {
        input.inject_key(k, true);
        frame();
        input.inject_key(k, false);
        frame();
    }

    platform::audio_device audio;
    platform::input_state input;
    platform::prefs prefs;
    std::unique_ptr<platform::scene> scene;
    std::unique_ptr<platform::physics_world> physics;  // the engine's, as the app has it
    main_gui* mg = nullptr;
    bool with_ui = false;
};
