// A save that parses but holds values no game would write: each is brought
// within bounds where the controller applies it, the game starts and draws
// its inventory in bounded time, and the next save passes the same checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "game_fixture.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "player/character.h"
#include "save/save_checks.h"
#include "save/save_file.h"

namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Hands back a reference into the record the save points to, so a write through it changes the
// save even though the save comes in const. Null entries are skipped, and a save without a player
// inventory throws, which fails the test instead of letting a case run on nothing.
InventoryData& player_inventory(const GameSave& g) {
    for (const auto& inv : g.inventorys)
        if (inv && inv->inventory_type == InventoryType::player) return *inv;
    throw std::logic_error("no player inventory");
}

// Changes x alone and leaves the rest of the pose as it was, so a single bad component has to be
// enough for the checks to notice. A missing pose is created first.
void set_position(std::shared_ptr<TRS>& t, float v) {
    if (!t) t = std::make_shared<TRS>();
    t->xp = v;
}

// One row of the table: spoil edits the save between two sessions, expect looks at the running
// game after the second has loaded it. Plain function pointers suffice because the lambdas capture
// nothing.
struct bad_value {
    const char* name;
    void (*spoil)(GameSave&);
    void (*expect)(const GameSave&);  // on the game as it runs after the load
};

// Every row also goes through the shared test body, which wants at least one "save: " warning, so
// a value the load accepts silently fails there. Rows with an empty expect rely on that body
// alone. The first row's 536'870'922 is 10 with bit 29 set (536'870'912 + 10).
const bad_value k_cases[] = {
    {"flipped bit in the cell count",
     [](GameSave& g) { player_inventory(g).max_inventory_cells = 536'870'922; },
     [](const GameSave& g) { EXPECT_EQ(player_inventory(g).max_inventory_cells, save::k_max_cells); }},
    {"200000 items outside the grid",
     [](GameSave& g) {
         InventoryData& inv = player_inventory(g);
         for (int i = 0; i < 200'000; ++i) {
             auto m = std::make_shared<Raw_material>();
             m->raw_material_type = RawMaterialType::iron;
             m->count = 1;
             // Addresses run from 1000 to 200999 without a repeat, so no item can be dropped
             // merely as a duplicate of another.
             m->addres = 1000 + i;
             inv.inventory.push_back(m);
         }
     },
     [](const GameSave& g) {
         const InventoryData& inv = player_inventory(g);
         EXPECT_LE(inv.inventory.size(), static_cast<std::size_t>(inv.max_inventory_cells));
     }},
    {"negative tech cells", [](GameSave& g) { player_inventory(g).max_techs_cells = -7; },
     [](const GameSave& g) { EXPECT_EQ(player_inventory(g).max_techs_cells, 0); }},
    {"huge stack", [](GameSave& g) { player_inventory(g).inventory.at(0)->count = INT32_MAX; },
     [](const GameSave& g) {
         // The stack has to survive in its place with the count cut to the limit; at(0) throws if
         // the item was removed instead.
         EXPECT_EQ(player_inventory(g).inventory.at(0)->count, save::k_max_item_count);
     }},
    {"NaN tech energy",
     [](GameSave& g) { static_cast<Tech&>(*player_inventory(g).techs.at(0)).energy = k_nan; },
     [](const GameSave& g) {
         EXPECT_EQ(static_cast<const Tech&>(*player_inventory(g).techs.at(0)).energy, 0.0f);
     }},
    {"NaN player position", [](GameSave& g) { set_position(g.player_data->position, k_nan); },
     [](const GameSave& g) { EXPECT_EQ(g.player_data, nullptr); }},  // in the ship
    {"player far beyond the world", [](GameSave& g) { set_position(g.player_data->position, 1e30f); },
     [](const GameSave& g) { EXPECT_EQ(g.player_data, nullptr); }},
    {"infinite ship position", [](GameSave& g) { set_position(g.spaceship_state->position, k_inf); },
     [](const GameSave&) {}},
    {"NaN system root", [](GameSave& g) { set_position(g.spaceship_state->coordinates_pos, k_nan); },
     [](const GameSave&) {}},
    {"NaN rotation",
     [](GameSave& g) {
         // Written straight through the pointers, so both poses must already be in the save. One
         // gets a NaN and the other an infinity, to cover both kinds of non-finite value.
         g.spaceship_state->position->xa = k_nan;
         g.player_data->position->wa = k_inf;
     },
     [](const GameSave&) {}},
    {"currencies out of range",
     [](GameSave& g) {
         g.money = -5;
         g.datas = INT32_MAX;
     },
     [](const GameSave& g) {
         EXPECT_EQ(g.money, 0);
         EXPECT_EQ(g.datas, save::k_max_currency);
     }},
    {"NaN health", [](GameSave& g) { g.player_health = k_nan; },
     [](const GameSave& g) { EXPECT_FALSE(std::isnan(g.player_health)); }},
    {"megabyte user id", [](GameSave& g) { g.user_id = std::string(1 << 20, 'u'); },
     [](const GameSave& g) { EXPECT_LE(g.user_id->size(), save::k_max_text_bytes); }},
    {"task index past the list", [](GameSave& g) { g.cur_task = 99; },
     [](const GameSave& g) { EXPECT_EQ(g.cur_task, -1); }},
};

class SaveValues : public ::testing::TestWithParam<bad_value> {
protected:
    // Runs after the test body has returned, also when an ASSERT ended it early, so the game
    // declared there is already destroyed when the UI shuts down.
    void TearDown() override { platform::ui::shutdown(); }

    // One frame in the engine's order: input, panels, scene.
    static void frame(headless_game& g) {
        g.input.begin_frame();
        platform::ui::begin_frame(g.input, 1.0f / 30.0f);
        g.mg->DrawUI();
        g.scene->step(1.0f / 30.0f);
        platform::ui::end_frame();
    }
    static void seconds(headless_game& g, float s) {
        // Rounded, so a product that lands just under a whole number does not lose a frame: 3.1 s
        // gives 93 frames.
        for (int i = 0; i < static_cast<int>(std::lround(s * 30.0f)); ++i) frame(g);
    }

    temp_folder dir;
};

// A sane save: every pose finite and near, the checks find nothing to change.
void expect_sane(const std::filesystem::path& folder) {
    save::save_file f(folder);
    save::load_result r = f.LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded) << r.error;
    // The capture starts after the load, so only lines from the check itself count, and a line of
    // any level is a failure.
    platform::log_capture quiet;
    EXPECT_EQ(save::check_loaded_save(*r.game), 0);
    for (const auto& l : quiet.lines()) ADD_FAILURE() << l.text;
}

}  // namespace

// Three stages share one folder: a healthy session writes a save, the file is loaded, spoiled and
// written back, and a second session starts from it. The inner scopes end each stage before the
// next opens the folder.
TEST_P(SaveValues, TheGameStartsDrawsAndWritesASaneSave) {
    const bad_value& c = GetParam();
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        g.mg->SaveGameData();
    }
    {
        save::save_file f(dir.path());
        auto r = f.LoadGameData();
        ASSERT_EQ(r.status, save::load_status::loaded);
        // Several cases write through player_data, so the healthy save must hold one.
        ASSERT_NE(r.game->player_data, nullptr);
        c.spoil(*r.game);
        // The bad value has to reach the file, or the second session would load a healthy save and
        // prove nothing.
        ASSERT_EQ(f.SaveGameData(*r.game, 0).outcome, save::save_outcome::written);
    }
    ASSERT_TRUE(platform::ui::init_headless());
    // Set up before the game starts, so the warnings of the load are in it.
    platform::log_capture log;
    headless_game g(dir.path());
    g.mg->StartGame();
    // At most 300 frames, ten seconds of game time, so a world that never gets built fails the
    // assert below instead of looping on.
    for (int i = 0; i < 30 * 10 && !g.mg->world_built; ++i) frame(g);
    ASSERT_TRUE(g.mg->world_built);
    // A bad value is corrected in place; it must not make the whole save count as damaged.
    EXPECT_FALSE(g.mg->save_damaged);
    EXPECT_GE(log.count(platform::log_level::warning, "save: "), 1) << "the changed record is named";
    c.expect(*g.mg->game_save);
    g.mg->OpenInventory();
    for (int i = 0; i < 3; ++i) frame(g);
    // A warning per item or per frame would go over this limit.
    EXPECT_LE(log.count(platform::log_level::warning, "Cell NOT FIND"), 1);
    if (const character* pl = g.mg->GetCurPlayer()) {
        const platform::vec3 p = pl->owner().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    seconds(g, 3.1f);  // past the cooldown of the load
    // Press and release get a frame each, so the game sees the key go down and come up again.
    g.input.inject_key(platform::key::z, true);
    frame(g);
    g.input.inject_key(platform::key::z, false);
    frame(g);
    ASSERT_NE(g.mg->last_save, std::nullopt);
    ASSERT_EQ(g.mg->last_save->outcome, save::save_outcome::written) << g.mg->last_save->error;
    expect_sane(dir.path());
}

INSTANTIATE_TEST_SUITE_P(BadValues, SaveValues, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<bad_value>& i) {
                             std::string n;
                             // Test names may hold only letters, digits and underscores, so "NaN
                             // health" becomes "NaN_health". Two rows must not end up with the
                             // same result.
                             for (const char* p = i.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// A pose that goes bad while playing (a physics blow-up) is not written: the
// save keeps the last sane one, and says so.
TEST(LivePoses, ANonFinitePlayerPoseKeepsTheLastSaneOneOnFile) {
    temp_folder dir;
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    character* pl = g.mg->GetCurPlayer();
    ASSERT_NE(pl, nullptr);
    g.seconds(3.1f);  // past the cooldown of the start's save
    const platform::vec3 sane = pl->owner().position();
    // No frame runs between this and the save, so the save meets exactly this pose.
    pl->owner().set_position({k_nan, sane.y, k_inf});
    platform::log_capture log;
    g.mg->SaveGameData();
    ASSERT_NE(g.mg->last_save, std::nullopt);
    ASSERT_EQ(g.mg->last_save->outcome, save::save_outcome::written) << g.mg->last_save->error;
    EXPECT_EQ(log.count(platform::log_level::warning, "player's pose"), 1);
    save::save_file f(dir.path());
    const save::load_result r = f.LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded) << r.error;
    ASSERT_NE(r.game->player_data, nullptr);
    ASSERT_NE(r.game->player_data->position, nullptr);
    EXPECT_TRUE(save::pose_is_sane(*r.game->player_data->position));
}

// A new game's own saves are honest: the record as it stands before the
// first task (cur_task 0, the default, with no tasks) and a new game saved
// once its world is built load with nothing corrected and no warning.
TEST(FreshSave, ANewGameSavesAndLoadsWithoutACorrection) {
    {
        GameSave before_any_task;
        platform::log_capture log;
        // The check turns cur_task from 0 into -1 here and still returns 0, so that change does
        // not count as a correction.
        EXPECT_EQ(save::check_loaded_save(before_any_task), 0);
        EXPECT_EQ(before_any_task.cur_task, -1) << "no task is selected";
        for (const auto& l : log.lines()) ADD_FAILURE() << l.text;
    }
    temp_folder dir;
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        g.mg->SaveGameData();
        ASSERT_NE(g.mg->last_save, std::nullopt);
        ASSERT_EQ(g.mg->last_save->outcome, save::save_outcome::written) << g.mg->last_save->error;
    }
    expect_sane(dir.path());
    // Captured from before the load, and filtered by level because a normal start may log ordinary
    // lines.
    platform::log_capture log;
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    for (const auto& l : log.lines())
        if (l.level >= platform::log_level::warning) ADD_FAILURE() << l.text;
}
