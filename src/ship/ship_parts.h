#pragma once
// The ship's part templates and the ship editor's default designs, authored
// in data/ship/. Every ShipBlockType has one template: its category, cost
// and ingredients for the editor, and a row of shape parameters from which
// part_mesh.h makes its mesh and its box collider. Loaded once, read-only
// afterwards; every problem of the files is reported in one pass as
// "file:line: record 'id': field: what".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "save/save_records.h"

enum class ShipBlockCategory : std::int32_t { cabin, wing, traser, body };

// What a part's mesh is made as.
enum class part_shape : std::int32_t { cabin, body, wing, tracer, turbine, antenna };

struct ship_part_template {
    std::string id;  // the ShipBlockType's name
    ShipBlockType block_type = ShipBlockType::antenna_1;
    ShipBlockCategory category = ShipBlockCategory::body;
    bool can_delete = true;  // cabins are not
    std::int32_t cost = 5;   // data points to unlock it
    std::vector<Ingredient> ingridients;

    part_shape shape = part_shape::body;
    // Full extents along x (span), y (height) and z (length), in ship units.
    platform::vec3 size{1.0f};
    float taper = 0.0f;  // how much the front (wings: the tip) narrows, 0..0.95
    float sweep = 0.0f;  // wings: how far the tip sits behind the root
    int sides = 8;       // round parts: sides of the cross-section
    platform::vec4 color{0.8f, 0.8f, 0.82f, 1.0f};
    platform::vec4 accent{0.9f, 0.45f, 0.15f, 1.0f};
};

// One loaded data set. With any error the set is not to be used.
struct ship_data_set {
    std::vector<ship_part_template> parts;  // in ShipBlockType order, one each
    // Designs in file order; the first is a new game's ship.
    std::vector<std::shared_ptr<SpaceshipData>> default_ships;
    std::vector<std::string> errors;

    bool ok() const { return errors.empty(); }
    // The template of a block type, or null.
    const ship_part_template* GetBlockByType(ShipBlockType t) const;
    // Fresh records of the default designs (each with its own inventory),
    // so that one game's edits never reach another's.
    std::vector<std::shared_ptr<SpaceshipData>> CopyDefaultShips() const;
};

// Reads parts.json and default_ships.json from `folder`.
ship_data_set load_ship_data(const std::filesystem::path& folder);
ship_data_set load_ship_data_from_text(std::string_view parts_text, std::string_view parts_file,
                                       std::string_view ships_text, std::string_view ships_file);
// data/ship of the shipped data folder.
std::filesystem::path ship_data_folder();
// The shipped set, loaded on first use (errors are logged once).
const ship_data_set& shipped_ship_data();
