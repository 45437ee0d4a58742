#pragma once
// The content a new game starts with, data/settings/new_game.json: the
// tool and player inventories with their cells, the blueprints it knows
// and the base blocks it may build. The ship and its inventory come with
// the default ship.
//
// The file is one object:
//   "inventories": [{"inventory_type": "player", "max_inventory_cells": 10,
//                    "max_techs_cells": 10, "items": [...], "techs": [...]}]
//     an item   {"cell": 0, "raw_material": "steel", "count": 20}
//               (or "active_item"), count at least 1;
//     a tech    {"cell": 0, "player_tech": "moution_module", "instaled": true,
//                "energy": 100, "count": 0} (a tool tech also "shoot_lengh",
//               "damage"), of the inventory's own kind;
//   "blueprints_raw_material", "blueprints_spaceship_tech",
//   "blueprints_player_tech", "blueprints_tool_tech",
//   "blueprints_vehicle_tech": lists of catalogue blueprints by target;
//   "base_blocks": a list of base block names;
//   "ship_blocks": the ship parts the ship editor offers from the start.
// Loading checks it against the catalogue, collecting every problem as
// "file:line: record 'id': field: what is wrong"; a file with any error is
// unusable and start-up stops.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "items/item_catalogue.h"
#include "save/save_records.h"

struct new_game_item {
    item_ref item;
    std::int32_t cell = 0;
    std::int32_t count = 0;
    bool instaled = false;     // techs
    float energy = 0.0f;       // techs, percent
    float shoot_lengh = 0.0f;  // tool techs
    std::int32_t damage = 0;   // tool techs
};

struct new_game_inventory {
    InventoryType inventory_type = InventoryType::player;
    std::int32_t max_techs_cells = InventoryData{}.max_techs_cells;
    std::int32_t max_inventory_cells = InventoryData{}.max_inventory_cells;
    std::vector<new_game_item> items;
    std::vector<new_game_item> techs;
};

struct new_game_content {
    std::vector<new_game_inventory> inventories;               // in the save's order
    std::vector<std::shared_ptr<const Blueprint>> blueprints;  // the catalogue's records, in file order
    std::vector<BaseBlockType> base_blocks;
    std::vector<ShipBlockType> ship_blocks;
};

// Fresh records of the content's inventories, in its order.
std::vector<std::shared_ptr<InventoryData>> make_start_inventories(const new_game_content& content);

struct new_game_load_result {
    new_game_content content;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// From text; `file` only names the source in the diagnostics.
new_game_load_result parse_new_game(std::string_view text, std::string_view file,
                                    const item_catalogue& catalogue);
new_game_load_result load_new_game(const std::filesystem::path& path, const item_catalogue& catalogue);
// <shipped data>/settings/new_game.json.
std::filesystem::path shipped_new_game_path();
