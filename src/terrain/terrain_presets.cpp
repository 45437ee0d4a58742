/*
 * Loads planet shape presets from a JSON data file, chooses one for a planet, and paints the
 * tiling ground textures. Loading gathers errors beside the shapes instead of stopping at the
 * first, so the caller has to look at both. Selection tries an explicit id first, then lets the
 * seed choose among shapes that fit the atmosphere. The textures are computed from a base colour
 * and a seed through wrapped layers of value noise, without reading an image.
 */
#include "terrain/terrain_presets.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "platform/render.h"

using platform::vec3;
using platform::vec4;
using platform::json::kind;
using platform::json::value;

namespace {

// A bad entry is reported and skipped while the rest are still read, so one load shows every bad
// name in the list.
void read_atmospheres(platform::record_reader& r, std::vector<AtmosphereType>& out) {
    const value* list = r.take("atmospheres", true);
    if (!list) return;
    if (list->type != kind::array || list->items.empty()) {
        r.fail(*list, "atmospheres", "expected a non-empty list");
        return;
    }
    const auto& names = text_key<AtmosphereType>::names;
    for (const value& a : list->items) {
        const auto it = std::find(names.begin(), names.end(), a.text);
        if (a.type != kind::string || it == names.end()) {
            r.fail(a, "atmospheres", platform::cat("unknown atmosphere '", a.text, "'"));
            continue;
        }
        // The position in names becomes the enum value, so names must stay in the order of the
        // enum.
        out.push_back(AtmosphereType(it - names.begin()));
    }
}

}  // namespace

// Every field is required: a missing one is a slip, not a wish for a default.
terrain_presets load_terrain_presets_from_text(std::string_view text, std::string_view file) {
    terrain_presets out;
    // Without a parsed root the result holds no shapes, just the errors collected so far.
    const auto root = platform::parse_data_object(text, file, out.errors);
    if (!root) return out;
    platform::record_errors errors(file, out.errors);
    platform::record_reader top(errors, *root, "terrain_presets");
    const value* shapes = top.take("shapes", true);
    top.finish();
    if (!shapes) return out;
    if (shapes->type != kind::array) {
        top.fail(*shapes, "shapes", "expected a list of shape records");
        return out;
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < shapes->items.size(); ++i) {
        const value& v = shapes->items[i];
        if (v.type != kind::object) {
            top.fail(v, platform::cat("shapes[", i, "]"), "expected a shape record");
            continue;
        }
        terrain_shape_preset p;
        platform::record_reader r(errors, v, platform::cat("shapes[", i, "]"));
        if (r.text("id", p.id, true, true)) {
            r.set_id(p.id);
            // A repeated id is an error, but the record is still added; shape_for would return the
            // earlier one.
            if (!ids.insert(p.id).second) r.fail(v, "id", "used twice");
        }
        read_atmospheres(r, p.atmospheres);
        r.number("terrain_height", p.terrain_height, true, 1.0f, 5000.0f);
        r.number("texture_size", p.texture_size, true, 0.001f, 1.0f);
        // A reference, so the reads below write straight into the preset.
        NoiseSettings& n = p.noise;
        if (const value* noise = r.take("noise", true)) {
            platform::record_reader nr(r, *noise, "noise");
            nr.number("cont_scale", n.cont_scale, true, 0.0f, 1000.0f);
            nr.number("base_scale", n.base_scale, true, 0.0f, 1000.0f);
            nr.number("pow", n.pow, true, 0.05f, 8.0f);
            // a above 1 lets the combined value go negative, which has no real
            // fractional power.
            nr.number("a", n.a, true, 0.0f, 1.0f);
            for (const auto& [key, weight] :
                 {std::pair{"b", &n.b}, {"c", &n.c}, {"d", &n.d}, {"e", &n.e}, {"f", &n.f}})
                nr.number(key, *weight, true, 0.0f, 10.0f);
            nr.finish();
            // For weights within the ranges above, the sum is 0 only when all six are 0. The
            // negated test also rejects a NaN sum.
            if (!(n.a + n.b + n.c + n.d + n.e + n.f > 0.0f)) r.fail(*noise, "noise", "the weights sum to 0");
        }
        r.finish();
        // Records with errors are added as well, so the atmospheres they list still count in the
        // check below and cause no follow-on errors.
        out.shapes.push_back(std::move(p));
    }
    // Every atmosphere kind needs a shape.
    for (size_t a = 0; a < text_key<AtmosphereType>::names.size(); ++a) {
        const auto atm = AtmosphereType(a);
        const bool has = std::any_of(out.shapes.begin(), out.shapes.end(), [&](const auto& p) {
            return std::find(p.atmospheres.begin(), p.atmospheres.end(), atm) != p.atmospheres.end();
        });
        // No single record is at fault here, so the error points at the line of the whole list.
        if (!has)
            errors.error(shapes->line, "shapes", "",
                         platform::cat("no shape for atmosphere '", text_key<AtmosphereType>::names[a], "'"));
    }
    return out;
}

terrain_presets load_terrain_presets(const std::filesystem::path& file) {
    // The name handed to the callback is ignored; messages carry just the file name without its
    // folders.
    return platform::load_data_file<terrain_presets>(file, [&](std::string_view text, std::string_view) {
        return load_terrain_presets_from_text(text, file.filename().string());
    });
}

std::filesystem::path terrain_presets_file() {
    return platform::shipped_data_folder() / "terrain" / "terrain_presets.json";
}

namespace {

// The choice depends on list order and on how many shapes fit, so adding, removing or reordering
// presets can give an existing seed another shape. The result points into list and lasts only as
// long as that vector is unchanged.
template <class T>
const T* pick(const std::vector<T>& list, AtmosphereType atm, std::int32_t seed) {
    std::vector<const T*> fit;
    for (const T& p : list) {
        if (std::find(p.atmospheres.begin(), p.atmospheres.end(), atm) != p.atmospheres.end())
            fit.push_back(&p);
    }
    // With no fitting shape the first of the list stands in; null is returned only for an empty
    // list.
    if (fit.empty()) return list.empty() ? nullptr : &list.front();
    // The cast to 32 unsigned bits gives negative seeds a valid index that does not depend on the
    // width of size_t: -1 with four fitting shapes picks index 3.
    return fit[static_cast<std::uint32_t>(seed) % fit.size()];
}

}  // namespace

// An id that matches no shape is not reported; it falls through to the choice by atmosphere and
// seed.
const terrain_shape_preset* terrain_presets::shape_for(std::string_view id, AtmosphereType atm,
                                                       std::int32_t seed) const {
    for (const auto& s : shapes)
        if (s.id == id) return &s;
    return pick(shapes, atm, seed);
}

// --- procedural ground textures ------------------------------------------------

namespace {

// Unsigned arithmetic wraps by definition, so equal inputs hash alike everywhere. Each input has
// its own multiplier, so swapping x and y changes the mix, and the shifts bring high bits down
// into the low 16 that periodic_value reads.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    return h;
}

// Value noise on a lattice of `period` cells that wraps, so the texture tiles.
float periodic_value(float u, float v, int period, std::uint32_t seed) {
    const float x = u * float(period), y = v * float(period);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const auto at = [&](int i, int j) {
        // Adding period before the second remainder keeps the index in range for negative cells
        // too: with period 4, cell 4 becomes 0 and -1 becomes 3. The last cell thus blends towards
        // the first, which closes the seam.
        const auto wi = std::uint32_t(((i % period) + period) % period);
        const auto wj = std::uint32_t(((j % period) + period) % period);
        return float(hash(wi, wj, seed) & 0xffffu) / 65535.0f;
    };
    // The smooth weights have zero slope at both ends of a cell, which avoids creases along the
    // lattice lines; 0.25 becomes 0.15625. The values are then blended along x on two rows and
    // between the rows along y.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace

std::vector<vec4> ground_texture_pixels(const vec3& base, std::int32_t seed, int size) {
    size = std::clamp(size, 2, 1024);
    std::vector<vec4> px(size_t(size) * size);
    // Unsigned, so that s + 1 and s + 2 wrap instead of overflowing for the largest seeds. The
    // offsets give each layer its own lattice values.
    const auto s = std::uint32_t(seed);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Divided by size, not size - 1: the last texel stops one step short of 1, where the
            // next tile begins, so no texel is doubled at the seam.
            const float u = float(x) / float(size), v = float(y) / float(size);
            // The weights sum to 1, so n stays within 0..1. The periods must be whole numbers for
            // the layers to tile.
            const float n = 0.5f * periodic_value(u, v, 4, s) + 0.3f * periodic_value(u, v, 16, s + 1) +
                            0.2f * periodic_value(u, v, 64, s + 2);
            // Shade runs from 0.7 to 1.3, and n = 0.5 leaves the base colour as it is. Bright
            // bases can pass 1, such as 0.9 * 1.3 = 1.17, hence the clamp below.
            const float shade = 0.7f + 0.6f * n;
            px[size_t(y) * size + x] = vec4(glm::clamp(base * shade, vec3(0.0f), vec3(1.0f)), 1.0f);
        }
    }
    return px;
}

std::unique_ptr<platform::texture2d> make_ground_texture(const vec3& base, std::int32_t seed, int size) {
    // The same clamp as in ground_texture_pixels, so texture and pixel list agree: size 1 gives a
    // 2 by 2 texture and four pixels.
    size = std::clamp(size, 2, 1024);
    auto tex = std::make_unique<platform::texture2d>(size, size);
    // Repeating relies on the pixels tiling without a seam.
    tex->set_wrap(platform::texture_wrap::repeat);
    tex->set_filter(platform::texture_filter::trilinear);
    tex->set_pixels(ground_texture_pixels(base, seed, size));
    tex->apply();
    return tex;
}
