/*
 * Turns the icon and ingredient fields of a record into catalogue values and reports bad input
 * against the field it came from. Each function takes its field from the record reader, checks the
 * JSON kind and opens a nested reader on each object it accepts. A bad part does not stop the
 * reading of its siblings, so one pass can report several faults.
 */
#include "items/item_fields.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "save/record_enum.h"

namespace {

using platform::json::kind;
using platform::json::value;

// The position of a name is the number of its icon_shape, because read_icon casts the index
// straight to the enum. Both lists must keep the same order.
constexpr std::array<std::string_view, static_cast<std::size_t>(icon_shape::count)> k_shape_names = {
    "ore",  "crystal", "gas",  "liquid", "powder",   "ingot",   "plate",  "pane",   "magnet", "coil",
    "gear", "chip",    "lens", "orb",    "canister", "battery", "shield", "module", "boots",  "tank",
    "gun",  "engine",  "dish", "spiral", "portal",   "wrench",  "map",    "letter",
};

// Accepts exactly seven characters: '#' and six hex digits in either case. Each digit moves the
// earlier ones up by four bits, so "#ff8000" gives 0xff8000 and the result fits in 24 bits.
std::optional<std::uint32_t> parse_rgb(const value& v) {
    if (v.type != kind::string || v.text.size() != 7 || v.text[0] != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = v.text[i];
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        rgb = rgb * 16 + d;
    }
    return rgb;
}

}  // namespace

// Members of out are written one at a time, so a part that fails its check leaves the old value in
// place.
void read_icon(platform::record_reader& r, std::string_view name, item_icon& out) {
    const value* v = r.take(name, true);
    if (!v) return;
    if (v->type != kind::object) {
        r.fail(*v, name, "expected {\"shape\", \"color\", \"accent\"}");
        return;
    }
    platform::record_reader icon(r, *v, name);
    std::string shape;
    if (icon.text("shape", shape, true)) {
        const auto it = std::find(k_shape_names.begin(), k_shape_names.end(), shape);
        if (it == k_shape_names.end()) {
            // text() has already succeeded on this key; the value is taken again only to hand it
            // to fail().
            icon.fail(*icon.take("shape", true), "shape", platform::cat("unknown shape '", shape, "'"));
        } else {
            out.shape = static_cast<icon_shape>(it - k_shape_names.begin());
        }
    }
    for (const std::string_view key : {"color", "accent"}) {
        const value* c = icon.take(key, true);
        if (!c) continue;
        const auto rgb = parse_rgb(*c);
        if (!rgb) {
            icon.fail(*c, key, "expected \"#rrggbb\"");
        } else {
            (key == "color" ? out.color : out.accent) = *rgb;
        }
    }
    icon.finish();
}

void read_ingredients(platform::record_reader& r, std::string_view name,
                      std::vector<std::shared_ptr<Ingredient>>& out) {
    const value* v = r.take(name, true);
    if (!v) return;
    if (v->type != kind::array || v->items.empty()) {
        r.fail(*v, name, "expected a list of at least one {\"material\", \"count\"}");
        return;
    }
    std::set<RawMaterialType> seen;
    for (std::size_t i = 0; i < v->items.size(); ++i) {
        const value& item = v->items[i];
        const std::string field = platform::cat(name, "[", i, "]");
        if (item.type != kind::object) {
            r.fail(item, field, "expected {\"material\", \"count\"}");
            continue;
        }
        platform::record_reader sub(r, item, field);
        auto ing = std::make_shared<Ingredient>();
        const bool has_material = read_enum(sub, "material", ing->material);
        sub.integer("count", ing->count, false, 1);
        sub.finish();
        // Only a material that was really read counts as seen, otherwise two failed reads would
        // compare equal. In a list a, b, a the entry at index 2 is reported, yet it is still
        // appended to out.
        if (has_material && !seen.insert(ing->material).second) {
            r.fail(item, field, platform::cat("material '", save_enum_name(ing->material), "' listed twice"));
        }
        out.push_back(std::move(ing));
    }
}
