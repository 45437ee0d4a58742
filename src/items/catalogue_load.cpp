/*
 * Reads the item catalogue from JSON into typed tables and collects problems as text instead of
 * stopping at the first bad record. parse_catalogue() walks the file's tables, read_record() fills
 * one record and notes its source line in origin, and check() then tests rules that need several
 * fields, records or tables. check_catalogue() runs the same check() on a catalogue it is handed,
 * without source lines. Records with errors are kept in the result, so callers have to look at the
 * error list before relying on the data. The lines in origin must stay in step with the records.
 */
#include "items/catalogue_load.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "items/item_fields.h"
#include "platform/data_folder.h"
#include "platform/json_lines.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "save/record_enum.h"

namespace {

using platform::parse_data_object;
using platform::record_errors;
using platform::record_reader;
using platform::json::kind;
using platform::json::value;

// Where each record came from, for the cross-record checks: the line of
// record i of every array.
struct origin {
    // Indexed by array_id, then by position in the catalogue's vector, which is not the position
    // in the file when an entry was skipped.
    std::vector<std::vector<int>> lines;
};

// The arrays of the file in their order; the index is the `origin` key.
enum array_id : int {
    a_raw,
    a_player,
    a_ship,
    a_tool,
    a_vehicle,
    a_active,
    a_bp_raw,
    a_bp_ship,
    a_bp_player,
    a_bp_tool,
    a_bp_vehicle,
    // Also the size of the tables below, so it has to stay last.
    a_count
};
// Must follow the order of array_id: parse_catalogue() casts a name's position to the id, so
// tool_techs_datas at 3 becomes a_tool.
constexpr std::array<std::string_view, a_count> k_array_names = {
    "raw_materials_datas",    "player_techs_datas",   "spaceship_techs_datas",   "tool_techs_datas",
    "vehicle_techs_datas",    "active_items_datas",   "blueprints_raw_material", "blueprints_spaceship_tech",
    "blueprints_player_tech", "blueprints_tool_tech", "blueprints_vehicle_tech",
};

// Gives the name used in messages and for telling icon owners apart; the table prefix keeps equal
// key names of two tables distinct.
template <class E>
std::string record_id(array_id a, E key) {
    return platform::cat(k_array_names[a], "/", save_enum_name(key));
}

// Reads the key first so that later diagnostics name the record.
template <class E>
bool read_key(record_reader& r, array_id a, std::string_view key_name, E& key) {
    // On failure the record keeps the positional name it got in read_record(), such as
    // tool_techs_datas[2].
    if (!read_enum(r, key_name, key)) return false;
    r.set_id(record_id(a, key));
    return true;
}

// The fields the four tech tables share. The rule that ties fuel_per_second to procent_per_fuel
// needs both values, so it is left to checker::fuels().
template <class Data>
void read_tech_common(record_reader& r, Data& d) {
    read_icon(r, "ico", d.ico);
    r.boolean("can_uninstall", d.can_uninstall, false);
    read_enum(r, "fuel", d.fuel);
    r.number("procent_per_fuel", d.procent_per_fuel, true, 0.0f);
    r.number("fuel_per_second", d.fuel_per_second, true, 0.0f);
}

// One reader for the five blueprint types; target points to the member holding the key, which is
// target_item for raw materials and target_tech for the rest.
template <class Bp, class E>
void read_blueprint(record_reader& r, array_id a, E Bp::*target, std::string_view target_name,
                    std::vector<std::shared_ptr<const Bp>>& out, origin& where) {
    auto bp = std::make_shared<Bp>();
    read_key(r, a, target_name, (*bp).*target);
    r.integer("cost", bp->cost, false, 0);
    read_ingredients(r, "ingredients", bp->ingredients);
    r.finish();
    where.lines[a].push_back(r.line());
    // Stored as a pointer to const, so the blueprint has to be complete by now.
    out.push_back(std::move(bp));
}

void read_record(record_errors& l, array_id a, const value& obj, std::size_t index, item_catalogue& c,
                 origin& where) {
    // Positional name for messages until the key is read; the index is the one in the file,
    // counting skipped entries.
    record_reader r(l, obj, platform::cat(k_array_names[a], "[", index, "]"));
    // Called just before each push_back, whatever errors were found, so that entry i of lines
    // belongs to record i of the vector.
    auto note = [&] { where.lines[a].push_back(r.line()); };
    switch (a) {
        case a_raw: {
            RawMaterialData d;
            read_key(r, a, "material_type", d.material_type);
            read_icon(r, "ico", d.ico);
            r.integer("cost", d.cost, true, 0);
            r.boolean("is_item", d.is_item, true);
            r.finish();
            note();
            c.raw_materials_datas.push_back(d);
            break;
        }
        case a_player: {
            PlayerTechData d;
            read_key(r, a, "tech_type", d.tech_type);
            read_tech_common(r, d);
            r.number("effect", d.effect, true, 0.0f);
            r.integer("cost", d.cost, true, 0);
            r.finish();
            note();
            c.player_techs_datas.push_back(d);
            break;
        }
        case a_ship: {
            SpaceshipTechData d;
            read_key(r, a, "tech_type", d.tech_type);
            read_tech_common(r, d);
            r.number("count", d.count, true, 0.0f);
            r.integer("cost", d.cost, true, 0);
            r.boolean("is_weapon", d.is_weapon, true);
            r.text("weapon_obj", d.weapon_obj, false);
            r.finish();
            // Depends on two fields, so it can only be tested once both are read.
            if (d.is_weapon && d.weapon_obj.empty()) {
                r.fail(obj, "weapon_obj", "a weapon needs its object template");
            }
            note();
            c.spaceship_techs_datas.push_back(d);
            break;
        }
        case a_tool: {
            ToolTechData d;
            read_key(r, a, "tech_type", d.tech_type);
            read_tech_common(r, d);
            r.integer("cost", d.cost, true, 0);
            r.finish();
            note();
            c.tool_techs_datas.push_back(d);
            break;
        }
        case a_vehicle: {
            VehicleTechData d;
            read_key(r, a, "tech_type", d.tech_type);
            read_tech_common(r, d);
            r.integer("cost", d.cost, true, 0);
            r.finish();
            note();
            c.vehicle_techs_datas.push_back(d);
            break;
        }
        case a_active: {
            ActiveItemData d;
            read_key(r, a, "active_item_type", d.active_item_type);
            read_icon(r, "ico", d.ico);
            r.integer("cost", d.cost, true, 0);
            r.finish();
            note();
            c.active_items_datas.push_back(d);
            break;
        }
        case a_bp_raw:
            read_blueprint(r, a, &BlueprintRawMaterial::target_item, "target_item", c.blueprints_raw_material,
                           where);
            break;
        case a_bp_ship:
            read_blueprint(r, a, &BlueprintSpaceshipTech::target_tech, "target_tech",
                           c.blueprints_spaceship_tech, where);
            break;
        case a_bp_player:
            read_blueprint(r, a, &BlueprintPlayerTech::target_tech, "target_tech", c.blueprints_player_tech,
                           where);
            break;
        case a_bp_tool:
            read_blueprint(r, a, &BlueprintToolTech::target_tech, "target_tech", c.blueprints_tool_tech,
                           where);
            break;
        case a_bp_vehicle:
            read_blueprint(r, a, &BlueprintVehicleTech::target_tech, "target_tech", c.blueprints_vehicle_tech,
                           where);
            break;
        case a_count:
            break;
    }
}

// --- cross-record checks ------------------------------------------------------

class checker {
public:
    // out is held by reference and has to outlive the checker; where is null when there are no
    // source lines to quote.
    checker(std::string_view file, const origin* where, std::vector<std::string>& out)
        : m_file(file), m_where(where), m_out(out) {}

    // A problem of record `index` of array `a`.
    void record(array_id a, std::size_t index, std::string_view id, std::string_view field,
                std::string_view what) {
        // 0 stands for no known line, and the message then starts with the file name alone. With a
        // line it reads like catalogue.json:42: record 'id': cost: text.
        int line = 0;
        if (m_where && index < m_where->lines[a].size()) line = m_where->lines[a][index];
        const std::string where = line > 0 ? platform::cat(m_file, ":", line) : m_file;
        if (field.empty()) {
            m_out.push_back(platform::cat(where, ": record '", id, "': ", what));
        } else {
            m_out.push_back(platform::cat(where, ": record '", id, "': ", field, ": ", what));
        }
    }
    void file_level(std::string_view what) { m_out.push_back(platform::cat(m_file, ": ", what)); }

    // Every value of E once in `records`; a repeat is reported at the repeat.
    template <class E, class Record>
    void every_value_once(array_id a, const std::vector<Record>& records, E Record::*key) {
        std::vector<int> seen(save_enum<E>::names.size(), 0);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const E k = records[i].*key;
            // A value outside the enum would index past seen, so it is skipped and counts for no
            // name.
            if (!save_enum_in_range(k)) continue;
            // The second and each later record with the same key gets its own message, while the
            // first gets none.
            if (++seen[static_cast<std::size_t>(k)] > 1) {
                record(a, i, record_id(a, k), "", "listed twice (lookups answer with the first)");
            }
        }
        // Whatever is still at 0 is missing, reported without a line as there is no record to
        // point to.
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == 0) {
                file_level(platform::cat(k_array_names[a], ": no record for '", save_enum<E>::names[i], "'"));
            }
        }
    }

    template <class E, class Record>
    void fuels(array_id a, const std::vector<Record>& records, E Record::*key) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            // Written as a negation so that a NaN procent_per_fuel fails too. fuel_per_second 0.5
            // with procent_per_fuel 0 is reported; fuel_per_second 0 passes with any value.
            if (r.fuel_per_second > 0 && !(r.procent_per_fuel > 0)) {
                record(a, i, record_id(a, r.*key), "procent_per_fuel",
                       "must be above 0 for a tech that burns fuel");
            }
        }
    }

    template <class Bp, class E>
    void blueprints(array_id a, const std::vector<std::shared_ptr<const Bp>>& list, E Bp::*target) {
        // A target without a blueprint is no error, so a set is enough here, unlike the counters
        // in every_value_once().
        std::set<E> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Bp& bp = *list[i];
            const E t = bp.*target;
            const std::string id = record_id(a, t);
            if (!seen.insert(t).second) {
                record(a, i, id, "",
                       "a second blueprint for the same target (a blueprint is known by its target)");
            }
            if (bp.ingredients.empty()) record(a, i, id, "ingredients", "empty");
            std::set<RawMaterialType> mats;
            for (const auto& ing : bp.ingredients) {
                // Files report this while reading, with the ingredient's line.
                if (ing && !mats.insert(ing->material).second && !m_where) {
                    record(a, i, id, "ingredients",
                           platform::cat("material '", save_enum_name(ing->material), "' listed twice"));
                }
                if (ing && ing->count < 1) record(a, i, id, "ingredients", "count must be at least 1");
            }
        }
    }

private:
    std::string m_file;
    const origin* m_where;
    std::vector<std::string>& m_out;
};

std::vector<std::string> check(const item_catalogue& c, std::string_view file, const origin* where) {
    std::vector<std::string> out;
    checker k(file, where, out);
    k.every_value_once(a_raw, c.raw_materials_datas, &RawMaterialData::material_type);
    k.every_value_once(a_player, c.player_techs_datas, &PlayerTechData::tech_type);
    k.every_value_once(a_ship, c.spaceship_techs_datas, &SpaceshipTechData::tech_type);
    k.every_value_once(a_tool, c.tool_techs_datas, &ToolTechData::tech_type);
    k.every_value_once(a_vehicle, c.vehicle_techs_datas, &VehicleTechData::tech_type);
    k.every_value_once(a_active, c.active_items_datas, &ActiveItemData::active_item_type);

    k.fuels(a_player, c.player_techs_datas, &PlayerTechData::tech_type);
    k.fuels(a_ship, c.spaceship_techs_datas, &SpaceshipTechData::tech_type);
    k.fuels(a_tool, c.tool_techs_datas, &ToolTechData::tech_type);
    k.fuels(a_vehicle, c.vehicle_techs_datas, &VehicleTechData::tech_type);

    for (std::size_t i = 0; i < c.spaceship_techs_datas.size(); ++i) {
        const auto& d = c.spaceship_techs_datas[i];
        // For this one tech count is read as its range, so a 0, which passes for other techs here,
        // is an error.
        if (d.tech_type == SpaceshipTechType::varp_engine && !(d.count > 0)) {
            k.record(a_ship, i, record_id(a_ship, d.tech_type), "count",
                     "the warp engine needs a range above 0");
        }
    }

    const auto made = std::count_if(c.raw_materials_datas.begin(), c.raw_materials_datas.end(),
                                    [](const RawMaterialData& d) { return d.is_item; });
    // Counts entries with is_item set, repeats included; 3 gives a message and 4 passes.
    if (made < 4) {
        k.file_level(platform::cat("raw_materials_datas: ", made,
                                   " made goods (is_item true); shops need at least 4"));
    }

    // Icons must tell items apart.
    std::map<std::tuple<int, std::uint32_t, std::uint32_t>, std::string> icons;
    // The first record with an icon owns it, since emplace() leaves an existing entry alone, and
    // later ones are compared with that owner. The map spans all six item tables, so a tool and a
    // raw material can clash.
    auto icon_of = [&](array_id a, std::size_t index, std::string id, const item_icon& ico) {
        const auto [it, fresh] = icons.emplace(std::tuple{int(ico.shape), ico.color, ico.accent}, id);
        // The same id means a repeated record, which every_value_once() has already reported.
        if (!fresh && it->second != id)
            k.record(a, index, id, "ico", platform::cat("same icon as '", it->second, "'"));
    };
    // key is a member pointer whose type differs from table to table, hence the generic lambda.
    auto icons_of = [&](array_id a, const auto& records, auto key) {
        for (std::size_t i = 0; i < records.size(); ++i)
            icon_of(a, i, record_id(a, records[i].*key), records[i].ico);
    };
    icons_of(a_raw, c.raw_materials_datas, &RawMaterialData::material_type);
    icons_of(a_player, c.player_techs_datas, &PlayerTechData::tech_type);
    icons_of(a_ship, c.spaceship_techs_datas, &SpaceshipTechData::tech_type);
    icons_of(a_tool, c.tool_techs_datas, &ToolTechData::tech_type);
    icons_of(a_vehicle, c.vehicle_techs_datas, &VehicleTechData::tech_type);
    icons_of(a_active, c.active_items_datas, &ActiveItemData::active_item_type);

    k.blueprints(a_bp_raw, c.blueprints_raw_material, &BlueprintRawMaterial::target_item);
    k.blueprints(a_bp_ship, c.blueprints_spaceship_tech, &BlueprintSpaceshipTech::target_tech);
    k.blueprints(a_bp_player, c.blueprints_player_tech, &BlueprintPlayerTech::target_tech);
    k.blueprints(a_bp_tool, c.blueprints_tool_tech, &BlueprintToolTech::target_tech);
    k.blueprints(a_bp_vehicle, c.blueprints_vehicle_tech, &BlueprintVehicleTech::target_tech);

    return out;
}

}  // namespace

catalogue_load_result parse_catalogue(std::string_view text, std::string_view file) {
    catalogue_load_result result;
    record_errors l(file, result.errors);
    const std::optional<value> root = parse_data_object(text, file, result.errors);
    if (!root) return result;

    // Sized for all tables up front, so lines[a] exists even for one the file leaves out.
    origin where;
    where.lines.resize(a_count);
    std::array<bool, a_count> present{};
    for (std::size_t i = 0; i < root->members.size(); ++i) {
        const auto& m = root->members[i];
        const auto it = std::find(k_array_names.begin(), k_array_names.end(), m.key);
        if (it == k_array_names.end()) {
            l.error(m.val.line, m.key, "", "unknown table");
            continue;
        }
        const auto a = static_cast<array_id>(it - k_array_names.begin());
        // Set before the type test, so a table of the wrong kind is not called missing as well.
        present[static_cast<std::size_t>(a)] = true;
        if (m.val.type != kind::array) {
            l.error(m.val.line, m.key, "", "expected a list of records");
            continue;
        }
        // j counts every entry, while origin counts only the records read. In a list of object,
        // number, object the last is named [2] while reading but becomes record 1, with its line
        // in lines[a][1].
        for (std::size_t j = 0; j < m.val.items.size(); ++j) {
            const value& rec = m.val.items[j];
            if (rec.type != kind::object) {
                l.error(rec.line, platform::cat(m.key, "[", j, "]"), "", "expected an object");
                continue;
            }
            read_record(l, a, rec, j, result.catalogue, where);
        }
    }
    for (std::size_t a = 0; a < present.size(); ++a) {
        if (!present[a])
            result.errors.push_back(platform::cat(file, ": table '", k_array_names[a], "' missing"));
    }
    // Runs even after reading errors, so one load shows both kinds.
    for (std::string& e : check(result.catalogue, file, &where)) result.errors.push_back(std::move(e));
    return result;
}

// Logs each error and still returns the result with its error list, so the caller decides what to
// do with a faulty catalogue.
catalogue_load_result load_catalogue(const std::filesystem::path& path) {
    catalogue_load_result result = platform::load_data_file<catalogue_load_result>(path, parse_catalogue);
    for (const std::string& e : result.errors) platform::log_error(e);
    return result;
}

std::filesystem::path shipped_catalogue_path() {
    return platform::shipped_data_folder() / "items" / "catalogue.json";
}

// No origin is passed, so messages carry no line, and a material listed twice in one blueprint is
// reported by check() itself, which leaves that to the reading step for files.
std::vector<std::string> check_catalogue(const item_catalogue& c, std::string_view file) {
    return check(c, file, nullptr);
}
