// The game controller on a headless scene: a new game, a loaded game, the
// modes, the currencies, roots, ship reach and the save key.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <limits>

#include "game_fixture.h"
#include "hud/natification_service.h"
#include "hud/settings.h"
#include "items/inventory.h"
#include "items/new_game.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "save/save_file.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"

namespace {

// Finds a raw material by its addres field, not by its position in the vector, since the order of
// records says nothing about their cells. Null entries are skipped. The result is null when the
// cell is empty or holds another kind of item; the kind check is what makes the static_cast valid.
// The inventory keeps ownership of the item.
const Raw_material* raw_at(const InventoryData& inv, int cell) {
    for (const auto& i : inv.inventory)
        if (i && i->addres == cell && i->kind() == save_kind::Raw_material)
            return static_cast<const Raw_material*>(i.get());
    return nullptr;
}

template <class T>
const T* tech_at(const InventoryData& inv, int cell) {
    for (const auto& i : inv.techs)
        if (i && i->addres == cell) return dynamic_cast<const T*>(i.get());
    return nullptr;
}

// googletest builds a fresh fixture for each test, so no save leaks from one test into the next.
// Two games made inside one test share the folder, which is how the tests below save with one game
// and load with another.
class Controller : public ::testing::Test {
protected:
    temp_folder dir;
};

TEST_F(Controller, StartScreenWaitsForTheStartButton) {
    headless_game g(dir.path());
    g.seconds(1.0f);
    EXPECT_EQ(g.mg->state, MainState::wait);
    // No save object exists before a game is started, so the tests that read game_save call
    // start() first.
    EXPECT_EQ(g.mg->game_save, nullptr);
    EXPECT_TRUE(g.mg->panel("start")->active_self());
    EXPECT_FALSE(g.mg->panel("game")->active_self());
    EXPECT_TRUE(g.mg->panel("start/privacy")->active_self());
}

TEST(ControllerIds, TwoNewGamesInFreshFoldersGetTheirOwnUserId) {
    // Shared bases and messages are keyed by user_id: two installs must
    // never make the same one, although the game's placement seed is fixed.
    std::string ids[2];
    // Folder and game both end with each pass of the loop, so the second game cannot pick up the
    // first one's save or its id.
    for (std::string& id : ids) {
        temp_folder dir;
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        ASSERT_TRUE(g.mg->game_save->user_id);
        id = *g.mg->game_save->user_id;
        ASSERT_EQ(id.size(), 10u);
        // std::isalnum is undefined for negative values other than EOF, and plain char may be
        // signed, hence the cast.
        for (const char ch : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << id;
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(Controller, NewGameGivesTheStartingState) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    const GameSave& s = *mg.game_save;

    // The save holds the new-game file's content: its inventories in its
    // order, each record at its cell, then the ship's.
    const new_game_content& start = shipped_game_data::get().new_game.content;
    // The extra one is the ship's inventory, which comes after those of the file.
    ASSERT_EQ(s.inventorys.size(), start.inventories.size() + 1);
    for (std::size_t i = 0; i < start.inventories.size(); ++i) {
        const new_game_inventory& want = start.inventories[i];
        const InventoryData& got = *s.inventorys[i];
        EXPECT_EQ(got.inventory_type, want.inventory_type);
        EXPECT_EQ(got.max_inventory_cells, want.max_inventory_cells);
        EXPECT_EQ(got.max_techs_cells, want.max_techs_cells);
        // Compares by position, so the order of records counts as well as their content. The
        // ASSERT on the sizes leaves only this lambda, which is enough to keep the loop from
        // indexing past the end of the shorter list.
        auto same = [](const std::vector<new_game_item>& w, const std::vector<std::shared_ptr<Item>>& g) {
            ASSERT_EQ(g.size(), w.size());
            for (std::size_t j = 0; j < w.size(); ++j) {
                EXPECT_EQ(item_ref_of(*g[j]), w[j].item);
                EXPECT_EQ(g[j]->addres, w[j].cell);
                EXPECT_EQ(g[j]->count, w[j].count);
            }
        };
        same(want.items, got.inventory);
        same(want.techs, got.techs);
    }
    EXPECT_EQ(s.inventorys.back()->inventory_type, InventoryType::ship);
    EXPECT_EQ(s.awalable_base_blocks, start.base_blocks);
    ASSERT_TRUE(s.user_id);
    EXPECT_EQ(s.user_id->size(), 10u);

    // The file's blueprints, known silently.
    std::size_t known = 0;
    for (const auto& bp : start.blueprints) {
        EXPECT_TRUE(mg.GetInventoryObj()->PlayerHaveBlueprint(*bp)) << known;
        ++known;
    }
    // The loop above would not notice a blueprint the file lacks. Requiring the five lists
    // together to hold exactly as many as the file names rules out extras.
    EXPECT_EQ(s.blueprints_player_tech.size() + s.blueprints_raw_materials.size() +
                  s.blueprints_spaceship_tech.size() + s.blueprints_tool_tech.size() +
                  s.blueprints_vehicle_tech.size(),
              known);
    EXPECT_TRUE(mg.natifications()->add_blueprintd_stack.empty());

    // One ship, current, whose inventory is the very one in the list.
    ASSERT_EQ(s.spaceships.size(), 1u);
    EXPECT_EQ(s.spaceship_state->cur_ship, 0);
    EXPECT_EQ(s.inventorys.back(), s.spaceships[0]->GetInventory());
    ASSERT_NE(mg.GetCurSpaceship(), nullptr);
    EXPECT_EQ(mg.GetCurSpaceship()->ship_data, s.spaceships[0]);

    // On foot, on the start planet, with the player controls shown.
    ASSERT_NE(mg.GetCurPlayer(), nullptr);
    ASSERT_TRUE(s.player_data && s.player_data->position);
    EXPECT_EQ(mg.GetCurPlayer()->owner().parent(), mg.GetRoot(RootType::character_root));
    EXPECT_TRUE(mg.panel("game")->active_self());
    EXPECT_TRUE(mg.panel("game/player_controls")->active_self());
    EXPECT_FALSE(mg.panel("game/ship_controls")->active_self());
    EXPECT_FALSE(mg.panel("start")->active_self());
    const planet_ground* ground = mg.GetCurPlayer()->cur_planet.get();
    ASSERT_NE(ground, nullptr);
    const platform::object* planet = &ground->owner();
    bool start_planet = false;
    // Both conditions must hold for the same entry: the object the player stands on and the start
    // planet's seed. A match of each on different planets does not count.
    for (const PlanetData& p : mg.planet_generator()->planets_in_system)
        start_planet = start_planet || (p.planet_obj.get() == planet &&
                                        p.seed == shipped_game_data::get().universe.map.start_planet_seed);
    EXPECT_TRUE(start_planet);
    EXPECT_TRUE(mg.natifications()->place.shown);
    EXPECT_TRUE(mg.natifications()->place.atmosphere_shown);
    ASSERT_EQ(mg.places_reported.size(), 1u);
    EXPECT_EQ(mg.places_reported[0].size(), 15u);

    // The ship stands 10 to 100 units from the player, the world re-centred on it.
    const float d =
        glm::distance(mg.GetCurSpaceship()->owner().position(), mg.GetCurPlayer()->owner().position());
    // The bounds leave one unit of slack on either side of the 10 to 100 range. Re-centring moves
    // player and ship alike, so it does not change this distance.
    EXPECT_GE(d, 9.0f);
    EXPECT_LE(d, 101.0f);
    EXPECT_LT(glm::length(mg.GetCurSpaceship()->owner().position()), 1.0f);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save.sav"));  // world entry does not save
}

TEST_F(Controller, LoadedGameRestoresWhatWasSaved) {
    platform::vec3 player_pos, ship_pos;
    std::int32_t system_seed = 0;
    {
        // The first game is destroyed at the end of this block, so the second one can know these
        // values only from the folder. What has to be compared later is copied into the variables
        // outside.
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        GameSave& s = *g.mg->game_save;
        // A new game has 1000 money, so 777 after the reload can only come from the file. The
        // count set on the next line is read back below as cell 0 of the player's inventory.
        s.money = 777;
        s.inventorys[1]->inventory[0]->count = 13;
        // The save has to be asked for, because entering the world writes none.
        g.mg->SaveGameData();
        ASSERT_TRUE(std::filesystem::exists(dir.path() / "save.sav"));
        player_pos = g.mg->GetCurPlayer()->owner().position();
        ship_pos = g.mg->GetCurSpaceship()->owner().position();
        system_seed = s.cur_system_seed;
    }
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    const GameSave& s = *mg.game_save;
    EXPECT_EQ(s.money, 777);
    // This balance and the 20 in cell 3 were not touched before saving; they show that unchanged
    // values survive the round trip too.
    EXPECT_EQ(s.datas, 10);
    EXPECT_EQ(s.cur_system_seed, system_seed);
    ASSERT_EQ(s.inventorys.size(), 3u);
    EXPECT_EQ(raw_at(*mg.GetInventory(InventoryType::player), 0)->count, 13);
    EXPECT_EQ(raw_at(*mg.GetInventory(InventoryType::player), 3)->count, 20);
    // Compares the pointers, not the contents: after loading, the ship and the list must again
    // share one inventory object, or a change made through one would be missing from the other.
    EXPECT_EQ(s.inventorys.back(), s.spaceships[0]->GetInventory());
    EXPECT_EQ(s.awalable_base_blocks.size(), 3u);
    ASSERT_NE(mg.GetCurPlayer(), nullptr);
    ASSERT_NE(mg.GetCurSpaceship(), nullptr);
    // The body settles on the terrain's collider, cut from the level of
    // detail drawn at the time: it may lie some centimetres off the one the
    // first run stood on.
    EXPECT_LT(glm::distance(mg.GetCurPlayer()->owner().position(), player_pos), 0.1f);
    EXPECT_LT(glm::distance(mg.GetCurSpaceship()->owner().position(), ship_pos), 1e-3f);
    EXPECT_NE(mg.GetCurPlayer()->cur_planet.get(), nullptr);
    EXPECT_TRUE(mg.panel("game/player_controls")->active_self());
    EXPECT_FALSE(mg.save_damaged);
}

TEST_F(Controller, BoardingSavesWithoutThePlayerAndLoadsInTheShip) {
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        // Boarding does several things in one call: it removes the player and the player's data,
        // swaps the control panels, reports the ship as the place and writes the save. Nothing
        // else in this block asks for a save, so the file read below is the one boarding made.
        g.mg->GoToShip(*g.mg->GetCurSpaceship());
        EXPECT_EQ(g.mg->GetCurPlayer(), nullptr);
        EXPECT_EQ(g.mg->game_save->player_data, nullptr);
        EXPECT_TRUE(g.mg->panel("game/ship_controls")->active_self());
        EXPECT_FALSE(g.mg->panel("game/player_controls")->active_self());
        EXPECT_EQ(g.mg->places_reported.back(), "ship");
        EXPECT_EQ(g.mg->GetCurSpaceship()->state(), ShipState::stay);
    }
    // Reads the file without a controller, so the check sees what is on disk and not what a
    // running game made of it.
    save::save_file f(dir.path());
    save::load_result r = f.LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded);
    EXPECT_EQ(r.game->player_data, nullptr);

    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    EXPECT_EQ(g.mg->GetCurPlayer(), nullptr);
    EXPECT_TRUE(g.mg->panel("game/ship_controls")->active_self());
    EXPECT_FALSE(g.mg->trackers.ship_tracker_enabled);

    // Leaving the ship puts the player beside it and saves (3 s after the last save).
    g.seconds(3.5f);
    g.mg->OutFromShipButton();
    ASSERT_NE(g.mg->GetCurPlayer(), nullptr);
    EXPECT_TRUE(g.mg->panel("game/player_controls")->active_self());
    // The file written on boarding had no player data, so finding some now proves that leaving the
    // ship wrote a newer save.
    ASSERT_EQ(save::save_file(dir.path()).LoadGameData().game->player_data != nullptr, true);
}

TEST_F(Controller, AnUnreadableSaveIsKeptAsideAndANewGameBegins) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the game opens the folder.
    std::ofstream(dir.path() / "save.sav") << "not a save";
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    EXPECT_TRUE(g.mg->save_damaged);
    EXPECT_EQ(g.mg->game_save->money, 1000);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save.sav"));
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        // The comparison adds 0 or 1. Files such as prefs.json add 0 and the renamed save adds 1,
        // so the total of 1 is reached without the test knowing the name the bad save is kept
        // under.
        kept += name != "prefs.json" && !name.starts_with("store.db");  // the local store's files
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(Controller, SaveKeyWritesOnceWithinThreeSeconds) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    g.press_key(platform::key::z);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "save.sav"));
    EXPECT_TRUE(g.mg->panel("saving")->active_self());
    // Changed in memory only, to tell the writes apart. The second press falls within the three
    // seconds and leaves 1000 on disk; the third, after the wait, writes the 5.
    g.mg->game_save->money = 5;
    g.press_key(platform::key::z);
    EXPECT_EQ(save::save_file(dir.path()).LoadGameData().game->money, 1000);
    g.seconds(3.0f);
    EXPECT_FALSE(g.mg->panel("saving")->active_self());
    g.press_key(platform::key::z);
    EXPECT_EQ(save::save_file(dir.path()).LoadGameData().game->money, 5);
}

TEST_F(Controller, Currencies) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    // A balance, a change c and the consume flag go in; the returned result and the balance
    // afterwards come out. A negative c is a price: 10 with -5 gives 5 when consumed and stays 10
    // when only asked about. The last two rows sit at the limits of the 32-bit range: 0 cannot pay
    // the lowest value, and the highest balance plus 1 would overflow, so both are refused with
    // the balance unchanged.
    struct row {
        std::int32_t balance, c;
        bool consume;
        bool result;
        std::int32_t after;
    };
    const row rows[] = {
        {3, -5, false, false, 3},   // cannot afford
        {10, -5, false, true, 10},  // can afford, nothing taken
        {10, -5, true, true, 5},
        {3, -5, true, false, 3},
        {10, 7, false, true, 17},  // gains are added whatever consume says
        {10, 0, true, true, 10},
        {0, std::numeric_limits<std::int32_t>::min(), true, false, 0},
        {std::numeric_limits<std::int32_t>::max(), 1, true, false, std::numeric_limits<std::int32_t>::max()},
    };
    for (const row& r : rows) {
        // Both balances are set again for each row, so no row depends on the one before it, and
        // both currencies must follow the same rules.
        g.mg->game_save->money = r.balance;
        g.mg->game_save->datas = r.balance;
        EXPECT_EQ(g.mg->AddMoney(r.c, r.consume), r.result) << r.balance << " " << r.c << " " << r.consume;
        EXPECT_EQ(g.mg->game_save->money, r.after);
        EXPECT_EQ(g.mg->AddDatas(r.c, r.consume), r.result);
        EXPECT_EQ(g.mg->game_save->datas, r.after);
    }
}

TEST_F(Controller, RootsByType) {
    headless_game g(dir.path());
    main_gui& mg = *g.mg;
    ASSERT_NE(mg.GetRoot(RootType::space_map), nullptr);
    static constexpr RootType map_only[] = {RootType::space_map};
    // Activating a set of roots also switches off those outside it, as the two checks after the
    // map's show. No game has been started here, so the roots exist before any save does.
    mg.ActivateRoot(map_only);
    EXPECT_TRUE(mg.GetRoot(RootType::space_map)->active_self());
    EXPECT_FALSE(mg.GetRoot(RootType::space_system)->active_self());
    EXPECT_FALSE(mg.GetRoot(RootType::character_root)->active_self());

    platform::object* character = mg.GetRoot(RootType::character_root);
    // Only the root_obj component is removed; the object itself stays in the scene. GetRoot must
    // therefore go by the component, and return null once no object carries the type.
    character->remove(*character->get<root_obj>());
    EXPECT_EQ(mg.GetRoot(RootType::character_root), nullptr);
}

TEST_F(Controller, ShipInventoryReach) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    platform::object& ship = mg.GetCurSpaceship()->owner();
    platform::object& player = mg.GetCurPlayer()->owner();
    // Places the player d units from the ship along one axis, so that d is the whole distance
    // between them, then asks whether the ship is in reach. The limit itself is out of reach: 49.9
    // passes and 50.0 does not.
    auto at = [&](float d) {
        player.set_position(ship.position() + platform::vec3(d, 0.0f, 0.0f));
        return mg.CheckCurShipAwalable();
    };
    EXPECT_TRUE(at(49.9f));
    EXPECT_FALSE(at(50.0f));
    auto teleport = std::make_shared<SpaceshipTech>();
    teleport->tech_type = SpaceshipTechType::inventory_teleport;
    teleport->count = 1;
    teleport->instaled = true;
    teleport->addres = 5;
    // Goes straight into the ship's tech list with no reinitialisation after it, so the distance
    // must be worked out from the list at the time of the call. The 1.0 it yields moves the limit
    // from 50 to 49: 48.9 passes and 49.0 fails.
    mg.GetInventory(InventoryType::ship)->techs.push_back(teleport);
    EXPECT_FLOAT_EQ(mg.GetShipMinDist(), 1.0f);
    EXPECT_TRUE(at(48.9f));
    EXPECT_FALSE(at(49.0f));

    mg.GoToShip(*mg.GetCurSpaceship());
    EXPECT_TRUE(mg.CheckCurShipAwalable());  // in the ship it is always in reach
}

TEST_F(Controller, AShipNotInTheListIsIndexMinusOne) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    auto foreign = std::make_shared<SpaceshipData>();
    EXPECT_EQ(g.mg->GetCurSpaceshipIndex(foreign.get()), -1);
    // The ship becomes the current one although the save's list does not hold it, so cur_ship
    // keeps the -1. Its inventory takes the place of the old ship's instead of being added, which
    // keeps the count at three.
    g.mg->LoadSpaceship(foreign, ShipState::stay);
    EXPECT_EQ(g.mg->game_save->spaceship_state->cur_ship, -1);
    EXPECT_EQ(g.mg->GetInventory(InventoryType::ship), foreign->GetInventory().get());
    EXPECT_EQ(g.mg->game_save->inventorys.size(), 3u);  // the old ship's inventory was replaced
}

TEST_F(Controller, PrivacyAcceptanceIsRemembered) {
    {
        headless_game g(dir.path());
        std::string opened;
        // No game is started in either run, so the acceptance has to be kept in the folder apart
        // from the game's save.
        g.mg->PrivacyAccept();
        EXPECT_FALSE(g.mg->panel("start/privacy")->active_self());
    }
    headless_game g(dir.path());
    EXPECT_FALSE(g.mg->panel("start/privacy")->active_self());
}

TEST_F(Controller, ItemGainsReachTheBanners) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.mg->AddRawMaterialToInventory(RawMaterialType::iron, 4));
    natification_service& n = *g.mg->natifications();
    // Exactly one entry, so starting the game has queued no item banner of its own and the iron is
    // the first.
    ASSERT_EQ(n.add_items_stack.size(), 1u);
    EXPECT_EQ(n.add_items_stack[0].count, "4");
    EXPECT_FALSE(n.add_items_stack[0].item_name.empty());
    g.mg->SetAlert(AlertType::inventory_if_full);
    EXPECT_TRUE(n.alert.shown);
}

}  // namespace

// Language in Settings: the texts switch at once, and the next start comes
// up in the stored choice; a code the texts lack changes nothing.
TEST(ControllerLanguage, ChosenInSettingsAndKeptForTheNextStart) {
    temp_folder dir;
    // Declared outside the block because the game is handed a plain pointer to the texts, which
    // must outlive it.
    auto texts = start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    {
        headless_game g(dir.path(), false, texts.texts.get());
        g.seconds(0.2f);
        ASSERT_NE(g.mg->settings_panel(), nullptr);
        g.mg->settings_panel()->SetLanguage("ru");
        EXPECT_EQ(texts.texts->cur_lang().lang, "ru");
        EXPECT_EQ(texts.texts->GetWorld(WorldLabel::settings), "Настройки");
        g.mg->SetLanguage("xx");
        EXPECT_EQ(texts.texts->cur_lang().lang, "ru");
    }
    // A new localizator that is told to start in English, so Russian at the end can come only from
    // the choice the first game stored in the folder.
    auto fresh = start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    headless_game next(dir.path(), false, fresh.texts.get());
    EXPECT_EQ(fresh.texts->cur_lang().lang, "ru");
}

// The loading screen's bar follows the steps of building the world: it only
// ever grows, passes through values between, and is full when the game shows.
TEST_F(Controller, LoadingProgressGrowsWithTheStepsDone) {
    headless_game g(dir.path());
    g.seconds(0.2f);
    EXPECT_EQ(g.mg->LoadingProgress(), 0.0f);
    // Called directly instead of through the helper's start(), so that the frames in which the
    // world is built can be watched one by one.
    g.mg->StartGame();
    float last = 0.0f;
    std::vector<float> seen;
    // Stops after 300 frames at the latest, so a build that never finishes fails the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 30 * 10 && !g.mg->world_built; ++i) {
        g.frame();
        const float p = g.mg->LoadingProgress();
        EXPECT_GE(p, last) << "frame " << i;
        // Keeps a value only when the bar has moved. Readings of 0, 0, 0.5, 0.5, 1 would leave two
        // entries, one short of the three wanted.
        if (p != last) seen.push_back(p);
        last = p;
    }
    ASSERT_TRUE(g.mg->world_built);
    EXPECT_FLOAT_EQ(g.mg->LoadingProgress(), 1.0f);
    EXPECT_GE(seen.size(), 3u) << "the bar moves in steps, not all at once";
}
