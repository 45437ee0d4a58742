// The new-game content file: the shipped one keeps the start playable, and
// every broken file is refused with the line and field at fault.
#include "items/new_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "items_fixture.h"
#include "platform/data_folder.h"

namespace {

// The file is loaded once and shared by the tests. The check runs on each call, so every test that
// uses broken content fails with the first error.
const new_game_content& shipped_new_game() {
    static const new_game_load_result loaded = load_new_game(shipped_new_game_path(), shipped_catalogue());
    EXPECT_TRUE(loaded.ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
    return loaded.content;
}

// Returns the first inventory of that type, or null if there is none. The pointer does not own the
// inventory, so the list has to outlive it.
const InventoryData* of_type(const std::vector<std::shared_ptr<InventoryData>>& list, InventoryType t) {
    for (const auto& d : list)
        if (d->inventory_type == t) return d.get();
    return nullptr;
}

}  // namespace

TEST(ShippedNewGame, GivesTheToolAndPlayerInventoriesWithEveryRecordInItsOwnCell) {
    const auto made = make_start_inventories(shipped_new_game());
    ASSERT_NE(of_type(made, InventoryType::tool), nullptr);
    ASSERT_NE(of_type(made, InventoryType::player), nullptr);
    for (const auto& d : made) {
        // Called once per list with a fresh set of cells, because items and techs number their
        // cells separately: cell 0 may be used once in each. Valid cells run from 0 to max - 1.
        auto check = [&](const std::vector<std::shared_ptr<Item>>& list, std::int32_t max) {
            std::set<std::int32_t> cells;
            for (const auto& item : list) {
                EXPECT_GE(item->addres, 0);
                EXPECT_LT(item->addres, max);
                EXPECT_TRUE(cells.insert(item->addres).second) << "cell " << item->addres << " twice";
                const auto ref = item_ref_of(*item);
                // Guards the dereference on the next line. Inside a lambda an ASSERT leaves only
                // the lambda, so the other lists are still checked.
                ASSERT_TRUE(ref);
                EXPECT_NE(shipped_catalogue().icon(*ref), nullptr);
            }
        };
        check(d->inventory, d->max_inventory_cells);
        check(d->techs, d->max_techs_cells);
    }
    // The character needs a tool to mine with from the first minute.
    EXPECT_FALSE(of_type(made, InventoryType::tool)->techs.empty());

    // Each game gets records of its own, never shared with the last one.
    const auto again = make_start_inventories(shipped_new_game());
    ASSERT_EQ(again.size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        // Pointers are compared, not contents: the two starts look alike, but a shared record
        // would let changes in one game show up in another.
        EXPECT_NE(again[i], made[i]);
        for (std::size_t j = 0; j < made[i]->techs.size(); ++j)
            EXPECT_NE(again[i]->techs[j], made[i]->techs[j]);
    }
}

// The suit-module blueprints a new game knows must be craftable from what
// it starts with, and it must know the jet engine's fuel so the first
// take-off is reachable.
TEST(ShippedNewGame, BlueprintsFitTheStart) {
    const new_game_content& start = shipped_new_game();
    items_world w;
    // Replaces the whole list, so the fixture's own empty inventories leave the save and the
    // ingredients have to come from what the new game grants.
    w.save.inventorys = make_start_inventories(start);
    bool jet_fuel = false;
    const auto* jet = shipped_catalogue().GetSpacehipTechData(SpaceshipTechType::jet_engine);
    ASSERT_NE(jet, nullptr);
    for (const auto& bp : start.blueprints) {
        EXPECT_NE(shipped_catalogue().find_blueprint(*bp), nullptr);
        // The blueprints are held through a common base, so the casts pick out the two kinds of
        // interest. Each player tech must be affordable for one unit, taken on its own; the
        // materials for all of them together are not asked for.
        if (const auto* p = dynamic_cast<const BlueprintPlayerTech*>(bp.get())) {
            EXPECT_TRUE(w.inv.FindIngridients(p->ingredients, 1, false)) << save_enum_name(p->target_tech);
        }
        // One blueprint whose product is the jet engine's fuel is enough, wherever it stands in
        // the list.
        if (const auto* r = dynamic_cast<const BlueprintRawMaterial*>(bp.get()))
            jet_fuel = jet_fuel || r->target_item == jet->fuel;
    }
    EXPECT_TRUE(jet_fuel);
}

TEST(NewGameFile, EveryProblemIsReportedWithItsLineRecordAndField) {
    // A sound file, broken one way per row.
    const std::string good = R"({
  "inventories": [
    { "inventory_type": "tool",
      "techs": [ { "cell": 0, "tool_tech": "crafter", "instaled": true, "shoot_lengh": 100, "damage": 1 } ] },
    { "inventory_type": "player", "max_inventory_cells": 4, "max_techs_cells": 2,
      "items": [ { "cell": 0, "raw_material": "steel", "count": 20 } ],
      "techs": [ { "cell": 1, "player_tech": "moution_module", "instaled": true, "energy": 100 } ] }
  ],
  "blueprints_player_tech": ["shield"],
  "base_blocks": ["metal_floor_1"],
  "ship_blocks": ["cabin_1", "body_1"]
})";
    {
        // The unbroken text has to parse without errors first; otherwise an error expected by a
        // row might come from the base text and not from the change.
        const auto r = parse_new_game(good, "ng.json", shipped_catalogue());
        for (const auto& e : r.errors) ADD_FAILURE() << e;
        ASSERT_EQ(r.content.inventories.size(), 2u);
        EXPECT_EQ(r.content.blueprints.size(), 1u);
        EXPECT_EQ(r.content.ship_blocks, (std::vector{ShipBlockType::cabin_1, ShipBlockType::body_1}));
    }
    // The first occurrence of from is replaced by to, so from needs enough context to hit the
    // right spot. For example, "cell": 0 alone would match the tool's crafter, so the row for the
    // player's steel includes the key after it.
    struct row {
        std::string from, to;
        std::string error;  // a part of one diagnostic line
    };
    // Several rows sit right at a limit. With 4 item cells the valid ones are 0 to 3, so cell 4 is
    // refused; energy 100 passes in the good text and 101 does not; a count of 0 is one below the
    // minimum. Where an entry is repeated, the error names the later one, so the second tech in
    // cell 0 is reported as techs[1].
    const row rows[] = {
        {R"("cell": 0, "raw_material")", R"("cell": 4, "raw_material")",
         "ng.json:6: record 'inventories/player/items[0]': cell: 4 is past the inventory's 4 items cells"},
        {R"("cell": 1, "player_tech")",
         R"("cell": 0, "player_tech": "atmosphere_protection" }, { "cell": 0, "player_tech")",
         "ng.json:7: record 'inventories/player/techs[1]': cell: 0 is taken by an earlier entry"},
        {R"("raw_material": "steel")", R"("raw_material": "stel")",
         "items[0]': raw_material: 'stel' is not a"},
        {R"("player_tech": "moution_module")", R"("tool_tech": "crafter")",
         "techs[0]': tool_tech: the player inventory takes no such tech"},
        {R"("raw_material": "steel")", R"("player_tech": "shield")",
         "items[0]': player_tech: belongs in techs"},
        {R"("raw_material": "steel", "count": 20)", R"("raw_material": "steel", "count": 0)",
         "items[0]': count: must be at least 1"},
        {R"("energy": 100)", R"("energy": 101)", "techs[0]': energy: is a percentage"},
        {R"("energy": 100)", R"("energy": 100, "colour": 1)", "techs[0]': colour: unknown field"},
        {R"("raw_material": "steel",)", R"("raw_material": "steel", "active_item": "map",)",
         "a cell holds one thing"},
        {R"("damage": 1)", R"("damage": 1, "damage": 2)", "ng.json:4: record 'damage': duplicate key"},
        {R"(["shield"])", R"(["shield", "shield"])",
         "record 'new_game': blueprints_player_tech[1]: 'shield' listed twice"},
        {R"(["shield"])", R"(["none"])",
         "blueprints_player_tech[0]: the catalogue has no blueprint for 'none'"},
        {R"(["metal_floor_1"])", R"(["metal_floor_1", "metal_floor_1"])",
         "base_blocks[1]: 'metal_floor_1' listed twice"},
        {R"("inventory_type": "tool")", R"("inventory_type": "ship")",
         "ng.json:3: record 'inventories/ship': inventory_type: a new game makes only the tool and player"},
        {R"("inventory_type": "tool")", R"("inventory_type": "player")",
         "record 'new_game': inventories: no 'tool' inventory"},
        {R"("base_blocks")", R"("base_block")", "record 'new_game': base_block: unknown field"},
        {R"(["cabin_1", "body_1"])", R"(["cabin_1", "body_9"])",
         "record 'new_game': ship_blocks[1]: expected a ShipBlockType name"},
        {R"(["cabin_1", "body_1"])", R"(["cabin_1", "cabin_1"])", "ship_blocks[1]: 'cabin_1' listed twice"},
    };
    for (const row& r : rows) {
        std::string text = good;
        const auto at = text.find(r.from);
        // Reports a row whose from text no longer occurs in the good file. Without this, replace
        // would throw on the npos position.
        ASSERT_NE(at, std::string::npos) << r.from;
        text.replace(at, r.from.size(), r.to);
        const auto result = parse_new_game(text, "ng.json", shipped_catalogue());
        EXPECT_FALSE(result.ok()) << r.error;
        // A partial match in any of the errors is enough, because one change may cause more than
        // one. Turning the tool inventory into a second player inventory, for instance, is checked
        // here by the missing tool.
        const bool found = std::any_of(result.errors.begin(), result.errors.end(),
                                       [&](const std::string& e) { return e.find(r.error) != e.npos; });
        EXPECT_TRUE(found) << "want: " << r.error
                           << "\ngot: " << (result.errors.empty() ? "" : result.errors.front());
    }
}

// A catalogue without the blueprints the shipped new game knows makes the
// new game unusable, named at the line that asks for them.
TEST(NewGameFile, ItsBlueprintsMustBeInTheCatalogue) {
    // A copy, since the shipped catalogue is shared with the other tests and must stay whole.
    item_catalogue c = shipped_catalogue();
    c.blueprints_player_tech.clear();
    c.blueprints_raw_material.clear();
    // The raw text is parsed directly so that it can be paired with the reduced catalogue.
    const auto text = platform::read_file(shipped_new_game_path());
    ASSERT_TRUE(text);
    const auto r = parse_new_game(*text, "ng.json", c);
    const auto missing = std::count_if(r.errors.begin(), r.errors.end(), [](const std::string& e) {
        return e.find("the catalogue has no blueprint for") != e.npos;
    });
    // Each blueprint of the start must be reported, which also means they all come from the two
    // tables cleared above. If the start gains a blueprint of another kind, clear its table too.
    // The cast matches the signed type that count_if returns.
    EXPECT_EQ(missing, std::ptrdiff_t(shipped_new_game().blueprints.size()));
}
