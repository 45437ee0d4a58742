/*
 * Reads the base editor's JSON into templates and distances, gathering problems instead of
 * stopping at the first. parse_base_blocks takes the top-level fields, then walks the block list,
 * giving each block its own record_reader and passing it to read_collider and read_anchors. A
 * faulty block may still end up in the data, so callers must check ok() before using any of it.
 */
#include "bases/block_templates.h"

#include <cmath>
#include <set>

#include "items/item_fields.h"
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

// [x, y, z]
bool read_vec3(record_reader& r, std::string_view name, platform::vec3& out) {
    const value* v = r.take(name, true);
    if (!v) return false;
    if (v->type != kind::array || v->items.size() != 3) return r.fail(*v, name, "expected [x, y, z]");
    // Components are written as they pass, so a bad third one leaves the first two changed in
    // `out`. The bounds also keep NaN and infinity out of the float conversion.
    for (int i = 0; i < 3; ++i) {
        const value& c = v->items[static_cast<std::size_t>(i)];
        if (c.type != kind::number || !std::isfinite(c.number) || std::abs(c.number) > 1.0e4)
            return r.fail(c, name, "expected [x, y, z]");
        out[i] = static_cast<float>(c.number);
    }
    return true;
}

void read_collider(record_reader& block, record_errors& errors, base_block_template& t) {
    const value* v = block.take("collider", true);
    if (!v) return;
    if (v->type != kind::object) {
        block.fail(*v, "collider", "expected {\"size\", \"center\"}");
        return;
    }
    record_reader r(errors, *v, platform::cat(block.id(), "/collider"));
    // The edges are judged only after all three were read, so a malformed size is not reported a
    // second time as too short.
    if (read_vec3(r, "size", t.collider_size) &&
        (t.collider_size.x <= 0.0f || t.collider_size.y <= 0.0f || t.collider_size.z <= 0.0f))
        r.fail(*v, "size", "every edge must be longer than 0");
    read_vec3(r, "center", t.collider_center);
    r.finish();
}

void read_anchors(record_reader& block, record_errors& errors, base_block_template& t) {
    const value* list = block.take("anchors", true);
    if (!list) return;
    if (list->type != kind::array) {
        block.fail(*list, "anchors", "expected a list of {\"pos\", \"turn\"}");
        return;
    }
    // A bad entry does not end the loop, so one run reports the faults of the whole list.
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const value& a = list->items[i];
        const std::string field = platform::cat("anchors[", i, "]");
        if (a.type != kind::object) {
            block.fail(a, field, "expected {\"pos\", \"turn\"}");
            continue;
        }
        record_reader r(errors, a, platform::cat(block.id(), "/", field));
        block_anchor anchor;
        read_vec3(r, "pos", anchor.pos);
        r.number("turn", anchor.turn, true, 0.0f);
        // 360 is refused, so a full turn can only be written as 0.
        if (anchor.turn >= 360.0f) r.fail(a, "turn", "must be below 360");
        r.finish();
        t.anchors.push_back(anchor);
    }
}

}  // namespace

// The pointer leads into `blocks` and goes stale when that vector changes.
const base_block_template* base_block_data::find(BaseBlockType t) const {
    for (const base_block_template& b : blocks)
        if (b.block_type == t) return &b;
    return nullptr;
}

base_block_load_result parse_base_blocks(std::string_view text, std::string_view file) {
    base_block_load_result result;
    const std::optional<value> root = parse_data_object(text, file, result.errors);
    if (!root) return result;
    // Writes into result.errors, the same list parse_data_object used, so every stage's problems
    // come back together.
    record_errors errors(file, result.errors);
    record_reader r(errors, *root, "bases");
    base_block_data& d = result.data;
    r.number("max_base_dist", d.max_base_dist, true, 1.0f);
    r.number("base_paint_dist", d.base_paint_dist, true, 1.0f);
    r.number("rotation_speed", d.rotation_speed, true, 0.0f);
    r.integer("max_bases", d.max_bases, true, 1);
    r.number("anchor_radius", d.anchor_radius, true, 0.01f);
    const value* list = r.take("blocks", true);
    r.finish();
    if (!list) return result;
    if (list->type != kind::array) {
        r.fail(*list, "blocks", "expected a list of block templates");
        return result;
    }
    // Holds only types that were read successfully. Two blocks with unreadable types both keep the
    // default metal_floor_1, and they are not reported as duplicates of each other.
    std::set<BaseBlockType> seen;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const value& obj = list->items[i];
        const std::string field = platform::cat("blocks[", i, "]");
        if (obj.type != kind::object) {
            r.fail(obj, field, "expected a block template");
            continue;
        }
        record_reader b(errors, obj, field);
        base_block_template t;
        if (read_enum(b, "block_type", t.block_type)) {
            // From here on problems name the block by its type instead of its place, such as
            // "blocks[3]".
            b.set_id(std::string(save_enum_name(t.block_type)));
            if (!seen.insert(t.block_type).second) b.fail(obj, "block_type", "listed twice");
        }
        b.integer("cost", t.cost, false, 0);
        read_ingredients(b, "ingridients", t.ingridients);
        read_collider(b, errors, t);
        read_anchors(b, errors, t);
        b.finish();
        // Added even after errors or as a duplicate; the recorded errors make ok() false for the
        // whole result.
        d.blocks.push_back(std::move(t));
    }
    return result;
}

base_block_load_result load_base_blocks(const std::filesystem::path& path) {
    base_block_load_result result = platform::load_data_file<base_block_load_result>(path, parse_base_blocks);
    // Logs the problems but still returns them, since deciding whether to go on is left to the
    // caller.
    for (const std::string& e : result.errors) platform::log_error(e);
    return result;
}

std::filesystem::path shipped_base_blocks_path() {
    return platform::shipped_data_folder() / "bases" / "blocks.json";
}
