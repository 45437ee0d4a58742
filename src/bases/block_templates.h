#pragma once
// The base editor's data, data/bases/blocks.json: one template per block
// type (its price in data points, the raw materials one block takes, its
// collider and its anchors) and the editor's distances. Loading collects
// every problem as "file:line: record 'id': field: what is wrong"; a file
// with any error is unusable and start-up stops.
//
// Block frames: +Y up, +Z the block's front. Floors and roofs have their
// origin on the plate's top (floors) or bottom (roofs) centre; walls and
// beams at their centre; frames and ramps at their bottom centre. An
// anchor is the pose another block takes there: a position in the block's
// frame and a turn in degrees about its up axis.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "items/item_catalogue.h"
#include "platform/math.h"
#include "save/save_enums.h"

struct block_anchor {
    platform::vec3 pos{0.0f};
    float turn = 0.0f;  // degrees about the block's up axis
};

struct base_block_template {
    BaseBlockType block_type = BaseBlockType::metal_floor_1;
    std::int32_t cost = 5;                                 // data points in the building tree
    std::vector<std::shared_ptr<Ingredient>> ingridients;  // the price of one block
    platform::vec3 collider_size{1.0f};
    platform::vec3 collider_center{0.0f};
    std::vector<block_anchor> anchors;
};

struct base_block_data {
    float max_base_dist = 500.0f;    // blocks stand within it; no other player's base inside it
    float base_paint_dist = 500.0f;  // a base's blocks exist while the viewer is this close
    float rotation_speed = 60.0f;    // degrees per second of held turning
    std::int32_t max_bases = 3;      // own bases over all systems
    float anchor_radius = 0.4f;
    std::vector<base_block_template> blocks;  // file order; at most one per type

    // The template of a type, or null (a type without one is neither
    // unlocked nor offered).
    const base_block_template* find(BaseBlockType t) const;
};

struct base_block_load_result {
    base_block_data data;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// From text; `file` only names the source in the diagnostics.
base_block_load_result parse_base_blocks(std::string_view text, std::string_view file);
base_block_load_result load_base_blocks(const std::filesystem::path& path);
// <shipped data>/bases/blocks.json.
std::filesystem::path shipped_base_blocks_path();
