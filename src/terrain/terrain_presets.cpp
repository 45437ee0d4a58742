#include "terrain/terrain_presets.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/data_folder.h"
#include "platform/json_check.h"
#include "platform/log.h"
#include "platform/render.h"

using nlohmann::json;
using platform::vec3;
using platform::vec4;

namespace {

// Collects problems as "file:line: record 'id': what"; the line is where the
// record's id first appears in the text.
struct reader {
    std::string_view text;
    std::string_view file;
    std::vector<std::string>& errors;

    int line_of(std::string_view id) const {
        const std::string quoted = "\"" + std::string(id) + "\"";
        const size_t at = id.empty() ? std::string_view::npos : text.find(quoted);
        if (at == std::string_view::npos) return 1;
        return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    }
    void error(std::string_view id, std::string_view what) {
        errors.push_back(platform::cat(file, ":", line_of(id), ": record '", id, "': ", what));
    }
    void check_keys(const json& r, std::string_view id, std::initializer_list<std::string_view> keys) {
        for (auto it = r.begin(); it != r.end(); ++it) {
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                error(id, "unknown key '" + it.key() + "'");
        }
    }
    // Every field is required: a missing one is a slip, not a wish for a default.
    float number(const json& r, std::string_view id, const char* key, float fallback, double lo, double hi) {
        if (!r.contains(key)) {
            error(id, platform::cat("'", key, "' is missing"));
            return fallback;
        }
        if (!r[key].is_number()) {
            error(id, platform::cat("'", key, "' is not a number"));
            return fallback;
        }
        const double v = r[key].get<double>();
        if (!(v >= lo && v <= hi)) {
            error(id, platform::cat("'", key, "' = ", v, " is outside ", lo, "..", hi));
            return fallback;
        }
        return float(v);
    }
    std::vector<AtmosphereType> atmospheres(const json& r, std::string_view id) {
        std::vector<AtmosphereType> out;
        if (!r.contains("atmospheres") || !r["atmospheres"].is_array() || r["atmospheres"].empty()) {
            error(id, "'atmospheres' must be a non-empty list");
            return out;
        }
        const auto& names = text_key<AtmosphereType>::names;
        for (const json& a : r["atmospheres"]) {
            const std::string name = a.is_string() ? a.get<std::string>() : std::string();
            const auto it = std::find(names.begin(), names.end(), name);
            if (it == names.end()) {
                error(id, "unknown atmosphere '" + name + "'");
                continue;
            }
            out.push_back(AtmosphereType(it - names.begin()));
        }
        return out;
    }
};

}  // namespace

terrain_presets load_terrain_presets_from_text(std::string_view text, std::string_view file) {
    terrain_presets out;
    reader in{text, file, out.errors};
    if (!platform::check_data_text(text, file, out.errors)) return out;
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        out.errors.push_back(platform::cat(file, ":1: not a JSON object"));
        return out;
    }
    in.check_keys(root, "", {"shapes"});
    std::set<std::string> ids;
    auto take_id = [&](const json& r, const char* what) -> std::string {
        std::string id = r.contains("id") && r["id"].is_string() ? r["id"].get<std::string>() : std::string();
        if (id.empty())
            in.error(id, platform::cat(what, " without an id"));
        else if (!ids.insert(id).second)
            in.error(id, "id used twice");
        return id;
    };

    for (const json& r : root.value("shapes", json::array())) {
        terrain_shape_preset p;
        p.id = take_id(r, "shape");
        in.check_keys(r, p.id, {"id", "atmospheres", "terrain_height", "texture_size", "noise"});
        p.atmospheres = in.atmospheres(r, p.id);
        p.terrain_height = in.number(r, p.id, "terrain_height", p.terrain_height, 1.0, 5000.0);
        p.texture_size = in.number(r, p.id, "texture_size", p.texture_size, 0.001, 1.0);
        const json noise = r.value("noise", json::object());
        in.check_keys(noise, p.id, {"cont_scale", "base_scale", "pow", "a", "b", "c", "d", "e", "f"});
        NoiseSettings& n = p.noise;
        n.cont_scale = in.number(noise, p.id, "cont_scale", n.cont_scale, 0.0, 1000.0);
        n.base_scale = in.number(noise, p.id, "base_scale", n.base_scale, 0.0, 1000.0);
        n.pow = in.number(noise, p.id, "pow", n.pow, 0.05, 8.0);
        // a above 1 lets the combined value go negative, which has no real
        // fractional power.
        n.a = in.number(noise, p.id, "a", n.a, 0.0, 1.0);
        n.b = in.number(noise, p.id, "b", n.b, 0.0, 10.0);
        n.c = in.number(noise, p.id, "c", n.c, 0.0, 10.0);
        n.d = in.number(noise, p.id, "d", n.d, 0.0, 10.0);
        n.e = in.number(noise, p.id, "e", n.e, 0.0, 10.0);
        n.f = in.number(noise, p.id, "f", n.f, 0.0, 10.0);
        if (!(n.a + n.b + n.c + n.d + n.e + n.f > 0.0f)) in.error(p.id, "noise weights sum to 0");
        out.shapes.push_back(std::move(p));
    }
    // Every atmosphere kind needs a shape.
    for (size_t a = 0; a < text_key<AtmosphereType>::names.size(); ++a) {
        const auto atm = AtmosphereType(a);
        const auto has = [&](const auto& list) {
            return std::any_of(list.begin(), list.end(), [&](const auto& p) {
                return std::find(p.atmospheres.begin(), p.atmospheres.end(), atm) != p.atmospheres.end();
            });
        };
        const std::string_view name = text_key<AtmosphereType>::names[a];
        if (!has(out.shapes))
            out.errors.push_back(platform::cat(file, ":1: no shape for atmosphere '", name, "'"));
    }
    return out;
}

terrain_presets load_terrain_presets(const std::filesystem::path& file) {
    const auto text = platform::read_file(file);
    if (!text) {
        terrain_presets out;
        out.errors.push_back(platform::cat(file.string(), ":1: cannot be read"));
        return out;
    }
    return load_terrain_presets_from_text(*text, file.filename().string());
}

std::filesystem::path terrain_presets_file() {
    return platform::shipped_data_folder() / "terrain" / "terrain_presets.json";
}

namespace {

template <class T>
const T* pick(const std::vector<T>& list, AtmosphereType atm, std::int32_t seed) {
    std::vector<const T*> fit;
    for (const T& p : list) {
        if (std::find(p.atmospheres.begin(), p.atmospheres.end(), atm) != p.atmospheres.end())
            fit.push_back(&p);
    }
    if (fit.empty()) return list.empty() ? nullptr : &list.front();
    return fit[static_cast<std::uint32_t>(seed) % fit.size()];
}

}  // namespace

const terrain_shape_preset* terrain_presets::shape_for(std::string_view id, AtmosphereType atm,
                                                       std::int32_t seed) const {
    for (const auto& s : shapes)
        if (s.id == id) return &s;
    return pick(shapes, atm, seed);
}

// --- procedural ground textures ------------------------------------------------

namespace {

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
        const auto wi = std::uint32_t(((i % period) + period) % period);
        const auto wj = std::uint32_t(((j % period) + period) % period);
        return float(hash(wi, wj, seed) & 0xffffu) / 65535.0f;
    };
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace

std::vector<vec4> ground_texture_pixels(const vec3& base, std::int32_t seed, int size) {
    size = std::clamp(size, 2, 1024);
    std::vector<vec4> px(size_t(size) * size);
    const auto s = std::uint32_t(seed);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float n = 0.5f * periodic_value(u, v, 4, s) + 0.3f * periodic_value(u, v, 16, s + 1) +
                            0.2f * periodic_value(u, v, 64, s + 2);
            const float shade = 0.7f + 0.6f * n;
            px[size_t(y) * size + x] = vec4(glm::clamp(base * shade, vec3(0.0f), vec3(1.0f)), 1.0f);
        }
    }
    return px;
}

std::unique_ptr<platform::texture2d> make_ground_texture(const vec3& base, std::int32_t seed, int size) {
    size = std::clamp(size, 2, 1024);
    auto tex = std::make_unique<platform::texture2d>(size, size);
    tex->set_wrap(platform::texture_wrap::repeat);
    tex->set_filter(platform::texture_filter::trilinear);
    tex->set_pixels(ground_texture_pixels(base, seed, size));
    tex->apply();
    return tex;
}
