/*
 * Turns the text of the new-game settings into new_game_content, and that content into fresh
 * inventory records. parse_new_game parses the text, then a single reader walks the keys of the
 * root object, checks names against the enums and the item catalogue, and appends to the content
 * and the error list of one result. Checking carries on after most problems, so one run reports
 * many of them and the content may hold entries that failed a check. Callers therefore test ok()
 * before they use the content. load_new_game adds the file and the log; make_start_inventories
 * runs later and checks nothing again.
 */
#include <algorithm>
#include <optional>
#include <set>

#include "items/item_fields.h"
#include "items/new_game.h"
#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "save/record_enum.h"

namespace {

using platform::parse_data_object;
using platform::record_errors;
using platform::record_reader;
using platform::json::kind;
using platform::json::value;

// The key that names an entry's kind, and whether it sits in the item cells.
struct kind_key {
    std::string_view key;
    item_kind kind;
    bool item_cell;
};
// Table order matters: when a cell entry carries several of these keys, cells() keeps the first
// one in this order, not the first one in the file. A new item kind needs a row here and a case in
// read_kind.
constexpr kind_key k_kind_keys[] = {
    {"raw_material", item_kind::raw_material, true}, {"active_item", item_kind::active_item, true},
    {"player_tech", item_kind::player_tech, false},  {"ship_tech", item_kind::ship_tech, false},
    {"tool_tech", item_kind::tool_tech, false},      {"vehicle_tech", item_kind::vehicle_tech, false},
};

// The inventories a new game makes and the tech kind each one's slots take.
std::optional<item_kind> tech_kind_of(InventoryType t) {
    // An empty result means that a new game may not make this inventory. inventories() uses it to
    // refuse the type, and cells() compares it with the kind of each tech.
    if (t == InventoryType::player) return item_kind::player_tech;
    if (t == InventoryType::tool) return item_kind::tool_tech;
    return std::nullopt;
}

// Reads an enum name and stores its number, because item_ref keeps one plain integer for all
// kinds. The number means something only together with the item_kind, so cells() sets both. On
// failure `type` is left as it was.
template <class E>
bool read_type(record_reader& r, std::string_view key, std::int32_t& type) {
    E e{};
    if (!read_enum(r, key, e)) return false;
    type = static_cast<std::int32_t>(e);
    return true;
}

// Picks the enum that belongs to the key's kind, so that the same text is looked up only among the
// names of that kind. False means there is no usable type, and the caller then drops the entry.
bool read_kind(record_reader& r, const kind_key& k, std::int32_t& type) {
    switch (k.kind) {
        case item_kind::raw_material:
            return read_type<RawMaterialType>(r, k.key, type);
        case item_kind::active_item:
            return read_type<ActiveItemType>(r, k.key, type);
        case item_kind::player_tech:
            return read_type<PlayerTechType>(r, k.key, type);
        case item_kind::ship_tech:
            return read_type<SpaceshipTechType>(r, k.key, type);
        case item_kind::tool_tech:
            return read_type<ToolTechType>(r, k.key, type);
        case item_kind::vehicle_tech:
            return read_type<VehicleTechType>(r, k.key, type);
        case item_kind::count:
            break;
    }
    return false;
}

class reader {
public:
    reader(record_errors& errors, const item_catalogue& catalogue, new_game_content& out)
        : m_errors(errors), m_catalogue(catalogue), m_out(out) {}

    // Needs exactly one player and one tool inventory in the list, in either order. An entry of a
    // refused or repeated type is reported but still read to the end, so that the problems in its
    // cells come out in the same run.
    void inventories(record_reader& file, const value& list) {
        if (list.type != kind::array) {
            file.fail(list, "inventories", "expected a list of inventories");
            return;
        }
        // Holds only the accepted types; a refused type never gets in, so it cannot count as one
        // of the two required inventories.
        std::set<InventoryType> seen;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const value& obj = list.items[i];
            const std::string field = platform::cat("inventories[", i, "]");
            if (obj.type != kind::object) {
                file.fail(obj, field, "expected an inventory object");
                continue;
            }
            record_reader r(m_errors, obj, field);
            new_game_inventory inv;
            if (read_enum(r, "inventory_type", inv.inventory_type)) {
                r.set_id(platform::cat("inventories/", save_enum_name(inv.inventory_type)));
                if (!tech_kind_of(inv.inventory_type)) {
                    r.fail(obj, "inventory_type", "a new game makes only the tool and player inventories");
                } else if (!seen.insert(inv.inventory_type).second) {
                    r.fail(obj, "inventory_type", "listed twice");
                }
            }
            // The limits are optional and start from the defaults of InventoryData. They must be
            // read before the cells() calls below, which check every cell number against them.
            r.integer("max_techs_cells", inv.max_techs_cells, false, 0);
            r.integer("max_inventory_cells", inv.max_inventory_cells, false, 0);
            const value* items = r.take("items", false);
            const value* techs = r.take("techs", false);
            r.finish();
            // Items and techs number their cells separately, hence the clear between the two
            // calls: an item in cell 0 and a tech in cell 0 do not clash, but two items in cell 0
            // do.
            std::set<std::int32_t> taken;
            if (items) cells(r, *items, "items", true, inv, inv.items, taken);
            taken.clear();
            if (techs) cells(r, *techs, "techs", false, inv, inv.techs, taken);
            m_out.inventories.push_back(std::move(inv));
        }
        // Runs after the whole list, when `seen` is complete. An empty list gives two errors here,
        // one for each type.
        for (InventoryType t : {InventoryType::tool, InventoryType::player}) {
            if (!seen.contains(t))
                file.fail(list, "inventories", platform::cat("no '", save_enum_name(t), "' inventory"));
        }
    }

    // Resolves the names under one key to the catalogue's own blueprints. `target` is the member
    // that says what a blueprint makes, which lets one body serve all five blueprint types. A
    // missing key is fine and adds nothing. Results are appended to one common list, so the order
    // of the calls in parse_new_game decides the order of the groups.
    template <class Bp, class E>
    void blueprints(record_reader& file, std::string_view key,
                    const std::vector<std::shared_ptr<const Bp>>& catalogue_list, E Bp::*target) {
        const value* list = file.take(key, false);
        if (!list) return;
        if (list->type != kind::array) {
            file.fail(*list, key, "expected a list of blueprint targets");
            return;
        }
        std::set<E> seen;
        for (std::size_t i = 0; i < list->items.size(); ++i) {
            const value& v = list->items[i];
            const std::string field = platform::cat(key, "[", i, "]");
            const auto e = v.type == kind::string ? save_enum_from_name<E>(v.text) : std::nullopt;
            if (!e) {
                file.fail(v, field, platform::cat("expected a ", save_enum<E>::name, " name"));
                continue;
            }
            // The name is marked as seen before the catalogue lookup, so a repeated name without a
            // blueprint is reported first as absent from the catalogue and then as listed twice.
            if (!seen.insert(*e).second) {
                file.fail(v, field, platform::cat("'", v.text, "' listed twice"));
                continue;
            }
            // Takes the first blueprint with this target and skips null entries in the catalogue
            // list.
            const auto bp = std::find_if(catalogue_list.begin(), catalogue_list.end(),
                                         [&](const auto& b) { return b && (*b).*target == *e; });
            if (bp == catalogue_list.end()) {
                file.fail(v, field, platform::cat("the catalogue has no blueprint for '", v.text, "'"));
                continue;
            }
            // Copies the shared pointer, not the blueprint, so the content and the catalogue share
            // one constant record.
            m_out.blueprints.push_back(*bp);
        }
    }

    // A list of unique block names of one kind (base blocks, ship parts).
    template <class E>
    void block_names(record_reader& file, const value& list, std::string_view key, std::vector<E>& out) {
        if (list.type != kind::array) {
            file.fail(list, key, platform::cat("expected a list of ", save_enum<E>::name, " names"));
            return;
        }
        // `out` doubles as the set of names already seen, so it has to be empty on entry. The
        // search is linear for each name, and the order of the list is kept.
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const value& v = list.items[i];
            const std::string field = platform::cat(key, "[", i, "]");
            const auto e = v.type == kind::string ? save_enum_from_name<E>(v.text) : std::nullopt;
            if (!e) {
                file.fail(v, field, platform::cat("expected a ", save_enum<E>::name, " name"));
            } else if (std::find(out.begin(), out.end(), *e) != out.end()) {
                file.fail(v, field, platform::cat("'", v.text, "' listed twice"));
            } else {
                out.push_back(*e);
            }
        }
    }

private:
    // The cell entries of one list of an inventory.
    void cells(record_reader& inv_reader, const value& list, std::string_view name, bool item_cells,
               const new_game_inventory& inv, std::vector<new_game_item>& out,
               std::set<std::int32_t>& taken) {
        // `inv` must already have its type and limits. `taken` is shared by the entries of this
        // one list and must come in empty.
        if (list.type != kind::array) {
            inv_reader.fail(list, name, "expected a list of cells");
            return;
        }
        const std::int32_t max = item_cells ? inv.max_inventory_cells : inv.max_techs_cells;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const value& obj = list.items[i];
            const std::string id = platform::cat(inv_reader.id(), "/", name, "[", i, "]");
            if (obj.type != kind::object) {
                inv_reader.fail(obj, platform::cat(name, "[", i, "]"), "expected a cell object");
                continue;
            }
            record_reader r(m_errors, obj, id);
            new_game_item e;
            const kind_key* k = nullptr;
            // Goes through all the keys even after a match, so that each extra one is reported.
            // With both "player_tech" and "raw_material" in a cell, "raw_material" is kept as `k`
            // and the error names "player_tech". `k` points into the static table and so stays
            // valid after the loop.
            for (const kind_key& candidate : k_kind_keys) {
                if (!r.take(candidate.key, false)) continue;
                if (k)
                    r.fail(obj, candidate.key,
                           platform::cat("a cell holds one thing; '", k->key, "' is given"));
                k = k ? k : &candidate;
            }
            // A failure here does not end the entry yet: the remaining fields are read first so
            // that their problems are reported too.
            const bool typed = k && read_kind(r, *k, e.item.type);
            if (!k) r.fail(obj, "", "names no item (raw_material, player_tech, ...)");
            r.integer("cell", e.cell, true, 0);
            // An item needs a count of at least 1, while a tech may leave it out or give 0.
            if (item_cells) {
                r.integer("count", e.count, true, 1);
            } else {
                r.integer("count", e.count, false, 0);
                r.boolean("instaled", e.instaled, false);
                r.number("energy", e.energy, false, 0.0f);
                // The reader call above takes only a lower bound, so the upper one is checked
                // here; 100 passes and 100.5 does not.
                if (e.energy > 100.0f) r.fail(obj, "energy", "is a percentage: at most 100");
                // These two fields are asked for only when the entry is a tool tech, and must be
                // read before finish().
                if (k && k->kind == item_kind::tool_tech) {
                    r.number("shoot_lengh", e.shoot_lengh, false, 0.0f);
                    r.integer("damage", e.damage, false, 0);
                }
            }
            r.finish();
            // Without a type there is nothing to look up. Leaving here also means that the entry
            // does not occupy its cell, so a later entry with the same number is not blamed.
            if (!typed) continue;
            e.item.kind = k->kind;
            // First the list, then the owner: a "raw_material" under "techs" fails the first test,
            // a "tool_tech" in the player inventory the second. An inventory type without a tech
            // kind gives an empty optional, which equals no kind, so each tech in it is refused.
            if (k->item_cell != item_cells) {
                r.fail(obj, k->key, platform::cat("belongs in ", k->item_cell ? "items" : "techs"));
            } else if (!item_cells && tech_kind_of(inv.inventory_type) != k->kind) {
                r.fail(obj, k->key,
                       platform::cat("the ", save_enum_name(inv.inventory_type),
                                     " inventory takes no such tech"));
            }
            // The icon lookup serves as the test of whether the catalogue knows this item.
            if (!m_catalogue.icon(e.item)) r.fail(obj, k->key, "not in the catalogue");
            // Cells count from 0, so with a limit of 10 the numbers 0 to 9 pass and 10 fails. A
            // number past the limit is not entered in `taken`.
            if (e.cell >= max) {
                r.fail(obj, "cell",
                       platform::cat(e.cell, " is past the inventory's ", max, " ", name, " cells"));
            } else if (!taken.insert(e.cell).second) {
                r.fail(obj, "cell", platform::cat(e.cell, " is taken by an earlier entry"));
            }
            out.push_back(e);
        }
    }

    // References into the caller's objects, so the reader must not outlive the result it fills.
    record_errors& m_errors;
    const item_catalogue& m_catalogue;
    new_game_content& m_out;
};

}  // namespace

// Each call builds new InventoryData and Item objects, so changes in a running game do not reach
// the content and it can be used again.
std::vector<std::shared_ptr<InventoryData>> make_start_inventories(const new_game_content& content) {
    std::vector<std::shared_ptr<InventoryData>> out;
    for (const new_game_inventory& inv : content.inventories) {
        auto d = std::make_shared<InventoryData>();
        d->inventory_type = inv.inventory_type;
        d->max_techs_cells = inv.max_techs_cells;
        d->max_inventory_cells = inv.max_inventory_cells;
        auto fill = [](const std::vector<new_game_item>& from, std::vector<std::shared_ptr<Item>>& to) {
            for (const new_game_item& e : from) {
                std::shared_ptr<Item> item = make_item(e.item);
                // A reference for which make_item gives nothing is skipped, which makes the list
                // shorter. That does not move the others, because the cell number travels in
                // `addres` and not in the list position: an entry for cell 7 may sit at index 0.
                if (!item) continue;
                item->count = e.count;
                item->addres = e.cell;
                // The fields of a tech are copied only if the created object has them, so the same
                // lambda fills both lists.
                if (auto* tech = dynamic_cast<Tech*>(item.get())) {
                    tech->instaled = e.instaled;
                    tech->energy = e.energy;
                }
                if (auto* tool = dynamic_cast<ToolTech*>(item.get())) {
                    tool->shoot_lengh = e.shoot_lengh;
                    tool->damage = e.damage;
                }
                to.push_back(std::move(item));
            }
        };
        fill(inv.items, d->inventory);
        fill(inv.techs, d->techs);
        out.push_back(std::move(d));
    }
    return out;
}

new_game_load_result parse_new_game(std::string_view text, std::string_view file,
                                    const item_catalogue& catalogue) {
    new_game_load_result result;
    // If the text does not parse, the errors are already in the result and the content stays
    // empty.
    const std::optional<value> root = parse_data_object(text, file, result.errors);
    if (!root) return result;
    record_errors errors(file, result.errors);
    record_reader r(errors, *root, "new_game");
    reader read(errors, catalogue, result.content);
    // Only "inventories" and "base_blocks" are required. If the key is absent, the reader method
    // is not called, so the two inventories are not reported one by one as well.
    if (const value* v = r.take("inventories", true)) read.inventories(r, *v);
    read.blueprints(r, "blueprints_raw_material", catalogue.blueprints_raw_material,
                    &BlueprintRawMaterial::target_item);
    read.blueprints(r, "blueprints_spaceship_tech", catalogue.blueprints_spaceship_tech,
                    &BlueprintSpaceshipTech::target_tech);
    read.blueprints(r, "blueprints_player_tech", catalogue.blueprints_player_tech,
                    &BlueprintPlayerTech::target_tech);
    read.blueprints(r, "blueprints_tool_tech", catalogue.blueprints_tool_tech,
                    &BlueprintToolTech::target_tech);
    read.blueprints(r, "blueprints_vehicle_tech", catalogue.blueprints_vehicle_tech,
                    &BlueprintVehicleTech::target_tech);
    if (const value* v = r.take("base_blocks", true))
        read.block_names(r, *v, "base_blocks", result.content.base_blocks);
    if (const value* v = r.take("ship_blocks", false))
        read.block_names(r, *v, "ship_blocks", result.content.ship_blocks);
    // Has to stay after the last key is read from `r`.
    r.finish();
    return result;
}

new_game_load_result load_new_game(const std::filesystem::path& path, const item_catalogue& catalogue) {
    new_game_load_result result = platform::load_data_file<new_game_load_result>(
        path,
        [&](std::string_view text, std::string_view file) { return parse_new_game(text, file, catalogue); });
    // The errors are logged and also stay in the result, so the caller can still stop on ok().
    for (const std::string& e : result.errors) platform::log_error(e);
    return result;
}

std::filesystem::path shipped_new_game_path() {
    return platform::shipped_data_folder() / "settings" / "new_game.json";
}
