#pragma once
// Loading and checking the item catalogue, data/items/catalogue.json.
//
// The file is one object of arrays named like the catalogue's fields
// ("raw_materials_datas", ..., "blueprints_vehicle_tech"); each record is an
// object whose keys are the record's field names, enumeration values by name.
// Icons are {"shape": "ore", "color": "#rrggbb", "accent": "#rrggbb"}.
//
// Everything wrong is collected in one pass, each line reading
// "file:line: record 'id': field: what is wrong". A catalogue with any error
// is unusable: start-up stops and shows the lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "items/item_catalogue.h"

struct catalogue_load_result {
    item_catalogue catalogue;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// From text; `file` only names the source in the diagnostics.
catalogue_load_result parse_catalogue(std::string_view text, std::string_view file);
catalogue_load_result load_catalogue(const std::filesystem::path& path);
// <shipped data>/items/catalogue.json.
std::filesystem::path shipped_catalogue_path();

// The checks that span records, run by the loaders after reading: every
// enumeration value once in each item array, fuels positive where used,
// distinct icons, at least four made goods, no material twice in a
// blueprint, one blueprint per target.
// Lines are "file:line: ..." where a record's line is known, else "file: ...".
// Exposed for catalogues built in code.
std::vector<std::string> check_catalogue(const item_catalogue& c, std::string_view file);
