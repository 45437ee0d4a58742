/*
 * Starts the game and turns each way start-up can fail into an exit code: 2 for bad options, an
 * unusable script or data folder, 3 when the folder's lock cannot be had, 1 when the engine or the
 * shipped data fails. The order is options, data folder and its lock, engine, data, scene, run.
 * Loaders collect their problems in lists instead of stopping, so one start shows them together;
 * new-game and quest data wait for a sound catalogue. The loaded tables are locals of main that
 * the scene borrows by pointer, so the engine has to go before they do.
 */
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/options.h"
#include "app/start_screen.h"
#include "bases/block_templates.h"
#include "game/main_gui.h"
#include "game/main_gui_scene.h"
#include "hud/sound_bank.h"
#include "items/catalogue_load.h"
#include "items/new_game.h"
#include "platform/animation.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/record_reader.h"
#include "platform/render.h"
#include "platform/system.h"
#include "platform/time.h"
#include "quests/quest_data.h"
#include "save/save_dump.h"
#include "ship/ship_parts.h"
#include "ship/ship_weapons.h"
#include "ship/space_station.h"
#include "terrain/terrain_presets.h"
#include "texts/text_tables.h"
#include "universe/asteroid_templates.h"
#include "universe/system_data.h"

namespace {

// Prints its own message on failure, so the caller only has to exit. An unreadable file and a
// script that does not parse both give nullopt.
std::optional<std::vector<platform::script_event>> load_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "velmora: cannot read script '" << path << "'\n";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto script = platform::parse_script(text.str(), path);
    if (script.error) {
        std::cerr << "velmora: " << script.error->message << "\n";
        return std::nullopt;
    }
    // The list is a member of a local, which a plain return would copy; the move avoids that.
    return std::move(script.events);
}

// data/settings/game.json: the privacy-policy address, the language
// ("auto" follows the device) and the store server ("" plays on the local
// store).
struct game_settings {
    std::string privacy_url;
    std::string store_url;
    language_setting language;
    // Where the language stands in the file, kept because main can check it only after the texts
    // are loaded and then needs a line for its message. Stays 1 if the entry was not read.
    int language_line = 1;
    // Filled while loading; main adds the language problem to the same list before reporting it.
    std::vector<std::string> errors;
};

// Always returns a settings object. If the file cannot be read or parsed, the other fields keep
// their defaults and the reason is in errors, so the caller must check that list before relying on
// the rest.
game_settings load_game_settings(const std::filesystem::path& path) {
    game_settings g;
    const std::string file = path.string();
    const auto text = platform::read_data_file(path, g.errors);
    if (!text) return g;
    const auto root = platform::parse_data_object(*text, file, g.errors);
    if (!root) return g;
    platform::record_errors errors(file, g.errors);
    platform::record_reader r(errors, *root, "game");
    // The address is checked only once the text itself was read, so a field that fails to read
    // does not get a second complaint here. The value is taken again to give the failure its place
    // in the file.
    if (r.text("privacy_policy_url", g.privacy_url, true) && !platform::is_web_url(g.privacy_url))
        r.fail(*r.take("privacy_policy_url", true), "privacy_policy_url",
               platform::cat("'", g.privacy_url, "' is not an http(s) address"));
    // Empty: play on the local store.
    if (r.text("store_url", g.store_url, false) && !g.store_url.empty() && !platform::is_web_url(g.store_url))
        r.fail(*r.take("store_url", false), "store_url",
               platform::cat("'", g.store_url, "' is not an http(s) address"));
    std::string lang = "auto";
    if (r.text("language", lang, true, true)) g.language_line = r.take("language", true)->line;
    // With "auto" forse_lang is left untouched; any other text, such as "de", is stored as it
    // stands. Whether texts exist for it is checked in main.
    g.language.auto_lang = lang == "auto";
    if (!g.language.auto_lang) g.language.forse_lang = lang;
    r.finish();
    return g;
}

// Shipped data that does not load stops start-up with every problem listed.
bool report(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) std::cerr << "velmora: " << platform::printable(e) << "\n";
    return errors.empty();
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "velmora: " << parsed.error << "\n" << app::usage_text();
        return 2;
    }
    const app::options& opts = parsed.opts;
    // Set before any other work, so the chosen level also covers messages logged during start-up.
    platform::set_log_min_level(opts.debug_log ? platform::log_level::debug : platform::log_level::info);
    if (opts.help) {
        std::cout << app::usage_text();
        return 0;
    }
    // Leaves before the data folder is locked and the engine created, so a save can be dumped
    // while a game is running.
    if (!opts.dump_save.empty()) return save::dump_save_command(opts.dump_save, std::cout, std::cerr);

    platform::run_limits limits;
    limits.frames = opts.frames;
    limits.final_screenshot = opts.screenshot;
    limits.frame_times = opts.frame_times;
    if (!opts.script.empty()) {
        auto events = load_script(opts.script);
        if (!events) return 2;
        limits.script = std::move(*events);
    }
    // Has to come before the lock below and before services.save_folder is filled, since both ask
    // for the data folder. Without the option the default folder stays.
    if (!opts.data_dir.empty() && !platform::set_data_folder(opts.data_dir)) {
        std::cerr << "velmora: cannot use the data folder '" << opts.data_dir << "'\n";
        return 2;
    }
    // One game per data folder: a second one would interleave with the
    // first one's saves and preferences.
    std::unique_ptr<platform::data_folder_lock> folder_lock;
    // With no data folder there is nothing to lock. The lock is declared outside this block and
    // ahead of the engine, so it is held through the whole run and released only after the engine
    // is gone.
    if (const std::filesystem::path& folder = platform::data_folder(); !folder.empty()) {
        std::string lock_error;
        folder_lock = platform::data_folder_lock::acquire(folder, lock_error);
        if (!folder_lock) {
            std::cerr << "velmora: " << platform::printable(lock_error) << "; exiting\n";
            return 3;
        }
    }

    platform::set_target_frame_rate(k_game_frame_rate);
    platform::engine_config cfg;
    cfg.headless = opts.headless;
    cfg.fixed_step = opts.fixed_step;
    cfg.width = opts.window_width;
    cfg.height = opts.window_height;
    std::string error;
    auto engine = platform::engine::create(cfg, &error);
    if (!engine) {
        std::cerr << "velmora: " << error << "\n";
        return 1;
    }

    const std::filesystem::path data = platform::shipped_data_folder();
    game_settings game = load_game_settings(data / "settings" / "game.json");
    auto texts = start_localizator(data, game.language);
    // A forced language without texts would fall back to the first one unseen.
    if (texts.texts && !game.language.auto_lang) {
        const auto code = platform::language_code(game.language.forse_lang);
        const auto sets = texts.texts->localisations();
        if (!code ||
            std::none_of(sets.begin(), sets.end(), [&](const Localisation& l) { return l.lang == *code; }))
            game.errors.push_back(platform::cat((data / "settings" / "game.json").string(), ":",
                                                game.language_line, ": record 'game': language: '",
                                                game.language.forse_lang,
                                                "' has no texts (data/texts/languages.json)"));
    }
    // The results from here on stay in main until it returns, because the scene is given pointers
    // to their contents and not copies.
    const catalogue_load_result catalogue = load_catalogue(shipped_catalogue_path());
    const universe_data universe = load_universe_data(universe_data_folder());
    const sound_bank sounds = load_sound_bank(shipped_sound_bank_path());
    const ship_data_set ships = load_ship_data(ship_data_folder());
    const station_looks stations = load_station_looks(ship_data_folder() / "stations.json");
    // Not const, unlike its neighbours, because the check below adds its findings to this list. It
    // runs only when catalogue and weapons are both sound; otherwise one broken file would also be
    // reported as missing guns.
    weapon_looks weapons = load_weapon_looks(ship_data_folder() / "weapons.json");
    // Every weapon tech of the catalogue must name a gun, or it mounts nothing.
    if (catalogue.errors.empty() && weapons.ok())
        for (std::string& e :
             check_weapon_objs(catalogue.catalogue, weapons, shipped_catalogue_path().string()))
            weapons.errors.push_back(std::move(e));
    const asteroid_field_data asteroids = load_asteroid_field(universe_data_folder() / "asteroids.json");
    const tracker_templates trackers = load_tracker_templates(data / "hud" / "trackers.json");
    const base_block_load_result base_blocks = load_base_blocks(shipped_base_blocks_path());
    // Every planet needs them; unchecked here, a broken file only showed as plain spheres.
    const terrain_presets terrain = load_terrain_presets(terrain_presets_file());
    // Read again when the death screen is first built; checked here so a broken clip stops the start.
    const platform::animation_load_result death_clips =
        platform::load_animation_clips(data / "animations" / "dead_screen.json");
    // Every list is reported before the run gives up.
    const std::vector<std::string>* error_lists[] = {
        &engine->shader_errors(), &game.errors,      &texts.errors,    &catalogue.errors,   &universe.errors,
        &sounds.errors,           &ships.errors,     &stations.errors, &base_blocks.errors, &terrain.errors,
        &weapons.errors,          &asteroids.errors, &trackers.errors, &death_clips.errors};
    bool loaded = true;
    // report stands on the left so that it runs for every list. The other way round, the first
    // failure would cut off the messages of the lists after it.
    for (const std::vector<std::string>* errors : error_lists) loaded = report(*errors) && loaded;
    if (!loaded) return 1;
    // Checked against the catalogue, so only once that is sound.
    const new_game_load_result new_game = load_new_game(shipped_new_game_path(), catalogue.catalogue);
    const quest_load_result quests = load_quest_data(shipped_quest_folder(), catalogue.catalogue);
    // Kept in a variable so that the quest errors are still printed when the new-game data has
    // failed.
    const bool started = report(new_game.errors);
    if (!report(quests.errors) || !started) return 1;

    app::build_start_backdrop(*engine);
    // Mostly borrowed pointers: whatever they point to must outlive the scene built from them.
    main_gui_services services;
    services.texts = texts.texts.get();
    services.catalogue = &catalogue.catalogue;
    services.new_game = &new_game.content;
    services.quests = &quests.data;
    services.universe = &universe;
    services.base_blocks = &base_blocks.data;
    services.audio = &engine->audio();
    services.input = &engine->input();
    // A headless run gets null here, and gfx() is not called for it.
    services.shaders = engine->headless() ? nullptr : &engine->gfx().shaders();
    // The same folder that was locked above, so the saves fall under the lock.
    services.save_folder = platform::data_folder();
    services.privacy_url = game.privacy_url;
    // The command line wins over game.json. If both are empty the address stays empty, which means
    // the local store.
    services.store_url = opts.store_url.empty() ? game.store_url : opts.store_url;
    services.ships = &ships;
    services.stations = &stations;
    services.weapons = &weapons;
    services.asteroids = &asteroids;
    services.trackers = &trackers;
    main_gui& controller = build_game_scene(engine->world(), services, &sounds);
    // The callback uses controller by reference, so it is good only as long as the world that
    // build_game_scene filled.
    engine->set_ui([&] { controller.DrawUI(); });
    // The result is kept so the engine can be destroyed before main returns. Locals go in reverse
    // order, and the engine was declared before the catalogue and the other tables, so without the
    // explicit reset it would outlive the data its scene refers to.
    const int code = engine->run(limits);
    // The scene's components hold references into the data above.
    engine.reset();
    return code;
}
