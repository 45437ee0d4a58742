/*
 * Turns the asteroid data file into scene templates. Parsing collects errors beside the good
 * records; registration then builds the meshes of each look once and leaves the scene a function
 * that dresses a new object with them. The shape is a subdivided sphere whose points are pushed in
 * and out by lumps drawn from the template's seed, then cut into separate flat triangles. The
 * collider and the drawn mesh use the same lumps at different detail.
 */
#include "universe/asteroid_templates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "items/item_catalogue.h"
#include "platform/data_folder.h"
#include "platform/json_lines.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "platform/render.h"
#include "universe/asteroid_field.h"

using platform::vec3;
using platform::vec4;
using platform::json::kind;
using platform::json::value;

namespace {

// One pass can report several errors of a record; only a record without any is kept.
void read_template(platform::record_reader& r, asteroid_field_data& out) {
    asteroid_template t;
    t.id = r.id();
    r.enumeration("raw_material", t.raw_material, save_enum_from_name<RawMaterialType>, "raw material");
    r.number("rotate_speed", t.rotate_speed, true, 0.0f, 10.0f);
    r.integer("health", t.health, true, 1, 100000);
    r.number("radius", t.radius, true, 0.5f, 200.0f);
    r.numbers<3>("stretch", t.stretch, true, 0.2f, 5.0f);
    r.number("roughness", t.roughness, true, 0.0f, 1.0f);
    // Read as a double, which holds every 32-bit whole number exactly; a float would round many
    // above 16777216. The upper limit is the largest std::uint32_t, so the cast cannot overflow,
    // and 7.5 is refused because its floor is 7.
    double seed = t.seed;
    if (r.number("seed", seed, true, 1.0, 4294967295.0)) {
        if (seed != std::floor(seed))
            r.fail(*r.take("seed", true), "seed", "expected a whole number");
        else
            t.seed = static_cast<std::uint32_t>(seed);
    }
    r.numbers<4>("color", t.color, true, 0.0f, 1.0f);
    r.finish();
    if (r.good()) out.templates.push_back(std::move(t));
}

}  // namespace

asteroid_field_data parse_asteroid_field(std::string_view text, std::string_view file) {
    asteroid_field_data out;
    const auto root = platform::parse_data_object(text, file, out.errors);
    if (!root) return out;
    platform::record_errors errors(file, out.errors);
    platform::record_reader top(errors, *root, "asteroids");
    top.integer("max_asteroids", out.max_asteroids, true, 0, 1000);
    top.number("max_distanse", out.max_distanse, true, 50.0f, 20000.0f);
    std::vector<std::string> ids;
    top.records("templates", true, "id", ids, [&](platform::record_reader& r) { read_template(r, out); });
    top.finish();
    // A field without templates could make no rocks, so an empty list is an error too.
    for (const auto& m : root->members)
        if (m.key == "templates" && m.val.type == kind::array && m.val.items.empty())
            top.fail(m.val, "templates", "expected a non-empty list of asteroid records");
    return out;
}

asteroid_field_data load_asteroid_field(const std::filesystem::path& file) {
    return platform::load_data_file<asteroid_field_data>(file, parse_asteroid_field);
}

// Loaded on the first call and kept for the whole run, so errors are logged once; the caller still
// gets whatever templates were good.
const asteroid_field_data& shipped_asteroid_field() {
    static const asteroid_field_data data = [] {
        asteroid_field_data d =
            load_asteroid_field(platform::shipped_data_folder() / "universe" / "asteroids.json");
        for (const std::string& e : d.errors) platform::log_error(e);
        return d;
    }();
    return data;
}

// --- the rock ------------------------------------------------------------------------

namespace {

struct icosphere {
    std::vector<vec3> points;  // unit length
    std::vector<std::array<std::uint32_t, 3>> faces;
};

// Starts from the 12 corners and 20 faces of an icosahedron; each round splits every face into
// four, so detail 1 gives 80 faces and detail 2 gives 320.
icosphere make_icosphere(int detail) {
    const float g = (1.0f + std::sqrt(5.0f)) * 0.5f;
    icosphere s;
    for (const vec3& p :
         {vec3(-1, g, 0), vec3(1, g, 0), vec3(-1, -g, 0), vec3(1, -g, 0), vec3(0, -1, g), vec3(0, 1, g),
          vec3(0, -1, -g), vec3(0, 1, -g), vec3(g, 0, -1), vec3(g, 0, 1), vec3(-g, 0, -1), vec3(-g, 0, 1)})
        s.points.push_back(glm::normalize(p));
    s.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
               {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int d = 0; d < detail; ++d) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> mids;
        auto mid = [&](std::uint32_t a, std::uint32_t b) {
            // The lower index goes first, so the two faces sharing an edge find the same midpoint;
            // otherwise the point would be stored twice.
            const auto key = a < b ? std::pair(a, b) : std::pair(b, a);
            if (auto it = mids.find(key); it != mids.end()) return it->second;
            s.points.push_back(glm::normalize(s.points[a] + s.points[b]));
            const auto i = static_cast<std::uint32_t>(s.points.size() - 1);
            mids[key] = i;
            return i;
        };
        std::vector<std::array<std::uint32_t, 3>> next;
        for (const auto& f : s.faces) {
            const std::uint32_t ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
            next.push_back({f[0], ab, ca});
            next.push_back({f[1], bc, ab});
            next.push_back({f[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        s.faces = std::move(next);
    }
    return s;
}

// Seeded dents and bumps: each a direction, a width and a depth. Only the
// one-word generator and exact float operations, so every device agrees.
struct lump {
    vec3 dir;
    float width;
    // Taken off the height, so a positive value digs a dent and a negative one raises a bump.
    float depth;
};

// Keeps 24 bits, which a float holds exactly, and advances the state; the result runs from 0 to 1,
// both included.
float unit(std::uint32_t& state) {
    return static_cast<float>(platform::xorshift32(state) & 0xFFFFFFu) / 16777215.0f;
}

std::vector<lump> lumps_of(const asteroid_template& t) {
    std::uint32_t st = t.seed * 2654435761u + 1u;
    // Xorshift never leaves a zero state, and the wrapping sum above can give one.
    if (st == 0) st = 1;
    std::vector<lump> out;
    for (int i = 0; i < 14; ++i) {
        vec3 d(unit(st) * 2.0f - 1.0f, unit(st) * 2.0f - 1.0f, unit(st) * 2.0f - 1.0f);
        if (glm::length(d) < 1e-3f) d = platform::k_up;
        const float width = 0.55f + unit(st) * 0.4f;          // cosine where it fades
        const float depth = (unit(st) * 2.0f - 0.8f) * 0.5f;  // mostly dents, some bumps
        out.push_back({glm::normalize(d), width, depth});
    }
    return out;
}

// A lump acts only where the cosine to its direction exceeds its width, and grows with the square
// of k so its rim blends in smoothly. With width 0.6, depth 0.4, roughness 0.5 and a cosine of
// 0.8, k is 0.5 and the height drops by 0.05. Widths from lumps_of end near 0.95, which keeps the
// divisor above zero.
float height_at(const vec3& dir, const std::vector<lump>& lumps, float roughness) {
    float h = 1.0f;
    for (const lump& l : lumps) {
        const float c = glm::dot(dir, l.dir);
        if (c <= l.width) continue;
        const float k = (c - l.width) / (1.0f - l.width);
        h -= l.depth * k * k * roughness;
    }
    // Overlapping dents add up; the lower limit keeps the surface from reaching the centre or
    // turning inside out.
    return std::clamp(h, 0.35f, 1.0f + 0.5f * roughness);
}

}  // namespace

rock_shape make_rock(const asteroid_template& t, int detail) {
    const icosphere s = make_icosphere(std::clamp(detail, 0, 4));
    const std::vector<lump> lumps = lumps_of(t);
    std::vector<vec3> p(s.points.size());
    // The shared points are moved before the faces are split apart, so neighbouring faces still
    // meet without cracks.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = s.points[i] * height_at(s.points[i], lumps, t.roughness) * t.radius * t.stretch;
    rock_shape out;
    std::uint32_t st = t.seed ^ 0x9e3779b9u;
    if (st == 0) st = 1;
    for (const auto& f : s.faces) {
        vec3 a = p[f[0]], b = p[f[1]], c = p[f[2]];
        // The rock is centred on the origin, so a + b + c points outwards and the sign of its dot
        // with the normal tells which way the face looks.
        vec3 n = glm::cross(b - a, c - a);
        // Front faces clockwise seen from outside, as the renderer and the
        // mesh collider expect.
        if (glm::dot(n, a + b + c) < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        n = platform::normalized(n);
        const float r = unit(st);
        const float shade = r > 0.86f ? 1.0f : r * 0.25f;  // a few faces show the ore
        for (const vec3& v : {a, b, c}) {
            out.positions.push_back(v);
            out.normals.push_back(n);
            out.shade.push_back(shade);
        }
    }
    return out;
}

namespace {

// Reads 0xRRGGBB: 0xFF8000 becomes 1.0, about 0.502 and 0.0. Higher bits are ignored.
vec4 rgb(std::uint32_t c) {
    return {static_cast<float>((c >> 16) & 0xff) / 255.0f, static_cast<float>((c >> 8) & 0xff) / 255.0f,
            static_cast<float>(c & 0xff) / 255.0f, 1.0f};
}

// What every rock of one look shares.
struct rock_assets {
    std::shared_ptr<platform::mesh> mesh;
    std::shared_ptr<platform::material> material;
    std::shared_ptr<const platform::collision_mesh> collider;
};

// The collider is made first, so without the lit shader a rock has nothing to draw but still gets
// its collision shape.
rock_assets make_assets(const asteroid_template& t, const item_catalogue* catalogue,
                        const platform::shader_registry* shaders) {
    rock_assets a;
    const rock_shape hull = make_rock(t, 1);
    auto cm = std::make_shared<platform::collision_mesh>();
    cm->vertices = hull.positions;
    for (std::uint32_t i = 0; i < hull.positions.size(); ++i) cm->indices.push_back(i);
    a.collider = std::move(cm);
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    if (!lit) return a;
    const item_icon* icon =
        catalogue ? catalogue->icon({item_kind::raw_material, static_cast<std::int32_t>(t.raw_material)})
                  : nullptr;
    const vec4 ore = icon ? rgb(icon->color) : vec4(0.7f, 0.7f, 0.7f, 1.0f);
    const rock_shape rock = make_rock(t, 2);
    std::vector<vec4> colors;
    colors.reserve(rock.shade.size());
    for (size_t i = 0; i < rock.shade.size(); ++i) {
        // Facets darken with their own hash so the rock does not look painted.
        const float s = rock.shade[i];
        const size_t face = i / 3;  // three vertices a face
        // Stepping by the golden ratio's fraction sets neighbouring face numbers well apart: face
        // 0 gets 0.8, face 1 about 0.924, face 2 about 0.847.
        const float dim = 0.8f + 0.2f * std::fmod(static_cast<float>(face) * 0.618034f, 1.0f);
        colors.push_back(glm::mix(t.color * dim, ore, s));
        colors.back().a = 1.0f;
    }
    auto m = std::make_shared<platform::mesh>();
    m->set_positions(rock.positions);
    m->set_normals(rock.normals);
    m->set_colors(std::move(colors));
    std::vector<std::uint32_t> idx(rock.positions.size());
    for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    m->set_indices(std::move(idx));
    m->recalculate_bounds();
    a.mesh = std::move(m);
    a.material = std::make_shared<platform::material>(*lit);
    return a;
}

}  // namespace

void register_asteroid_templates(platform::scene& s, const asteroid_field_data& data,
                                 const item_catalogue* catalogue, const platform::shader_registry* shaders) {
    for (const asteroid_template& t : data.templates) {
        const rock_assets assets = make_assets(t, catalogue, shaders);
        // Captured by copy, so the function does not depend on `data` staying alive, and its
        // shared pointers hold the mesh and material that the renderers get as raw pointers.
        s.register_template(t.id, [t, assets](platform::object& o) {
            o.set_layer(k_layer_asteroid);
            if (assets.mesh) {
                auto& r = o.add<platform::mesh_renderer>();
                r.set_shared_mesh(assets.mesh.get());
                r.set_shared_material(assets.material.get());
            }
            o.add<platform::mesh_collider>().set_mesh(assets.collider);
            // Filled in before it is added, since on_create takes rotate_speed as its upper bound
            // and all_health as the starting health.
            asteroid a;
            a.raw_material = t.raw_material;
            a.rotate_speed = t.rotate_speed;
            a.health.all_health = t.health;
            a.health.cur_heath = t.health;
            o.add<asteroid>(std::move(a));
        });
    }
}
