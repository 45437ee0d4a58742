#include "universe/system_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "save/record_enum.h"

bool PlanetContent::HasAtmosphere(AtmosphereType atm) const {
    return std::find(atmospheres.begin(), atmospheres.end(), atm) != atmospheres.end();
}

namespace {

constexpr std::string_view k_plant_shapes[] = {"pine",     "broadleaf", "bush", "cactus",
                                               "mushroom", "kelp",      "coral"};
static_assert(std::size(k_plant_shapes) == static_cast<size_t>(plant_shape::count));

template <class T>
const T* find_by_id(const std::vector<T>& list, std::string_view id) {
    for (const T& t : list)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace

std::string_view plant_shape_name(plant_shape s) {
    const auto i = static_cast<size_t>(s);
    return i < std::size(k_plant_shapes) ? k_plant_shapes[i] : std::string_view("unknown");
}

const plant_template* gen_planets_data::FindPlant(std::string_view id) const {
    return find_by_id(plants, id);
}

const planet_texture_set* gen_planets_data::FindTextures(std::string_view id) const {
    return find_by_id(planet_textures, id);
}

namespace {

using platform::record_errors;
using platform::record_reader;
using platform::json::kind;
using platform::json::value;

template <class E>
bool read_key(record_reader& r, std::string_view key, E& out, bool required = true) {
    return r.enumeration(
        key, out, [](std::string_view n) { return text_key_from_name<E>(n); }, text_key<E>::name, required);
}

// A name from `names`, the enumeration value being its index.
template <class E, size_t N>
bool read_named(record_reader& r, std::string_view key, const std::string_view (&names)[N], E& out,
                std::string_view type_name, bool required) {
    return r.enumeration(
        key, out,
        [&](std::string_view n) -> std::optional<E> {
            for (size_t i = 0; i < N; ++i)
                if (names[i] == n) return static_cast<E>(i);
            return std::nullopt;
        },
        type_name, required);
}

// A list of names of enumeration E.
template <class E, class FromName>
std::vector<E> read_list(record_reader& r, std::string_view key, FromName from_name,
                         std::string_view type_name) {
    std::vector<E> out;
    const value* list = r.take(key, false);
    if (!list) return out;
    if (list->type != kind::array) {
        r.fail(*list, key, "expected a list");
        return out;
    }
    for (const value& v : list->items) {
        const std::optional<E> e = v.type == kind::string ? from_name(v.text) : std::nullopt;
        if (e)
            out.push_back(*e);
        else
            r.fail(v, key, platform::cat("'", v.text, "' is not a ", type_name));
    }
    return out;
}

std::vector<AtmosphereType> read_atmospheres(record_reader& r) {
    return read_list<AtmosphereType>(
        r, "atmospheres", [](std::string_view n) { return text_key_from_name<AtmosphereType>(n); },
        text_key<AtmosphereType>::name);
}

// [r, g, b] or [r, g, b, a]
void read_color(record_reader& r, std::string_view key, platform::vec4& out) {
    const value* v = r.take(key, false);
    if (!v) return;
    if (v->type != kind::array || (v->items.size() != 3 && v->items.size() != 4) ||
        !std::all_of(v->items.begin(), v->items.end(), [](const value& c) {
            return c.type == kind::number && std::isfinite(c.number) && std::abs(c.number) <= 1.0e3;
        })) {
        r.fail(*v, key, "expected [r, g, b] or [r, g, b, a]");
        return;
    }
    platform::vec4 c(1.0f);
    for (size_t i = 0; i < v->items.size(); ++i)
        c[static_cast<int>(i)] = static_cast<float>(v->items[i].number);
    out = c;
}

void read_rgb(record_reader& r, std::string_view key, platform::vec3& out) {
    r.numbers<3>(key, out, false, 0.0f, 1.0f);
}

// The records of list `key` of `top`, each an object with a unique string "id".
template <class Fn>
void read_records(record_reader& top, std::string_view key, Fn&& fn) {
    const value* list = top.take(key, true);
    if (!list) return;
    if (list->type != kind::array) {
        top.fail(*list, key, "expected a list");
        return;
    }
    std::set<std::string> seen;
    for (size_t i = 0; i < list->items.size(); ++i) {
        const value& v = list->items[i];
        record_reader r(top.errors(), v, platform::cat(key, "[", i, "]"));
        if (v.type != kind::object) {
            r.fail(v, "", "expected a record");
            continue;
        }
        std::string id;
        if (!r.text("id", id, true, true)) continue;
        r.set_id(id);
        if (!seen.insert(id).second) r.fail(v, "id", platform::cat("repeated in '", key, "'"));
        fn(r, id);
        r.finish();
    }
}

mineral_template read_mineral(record_reader& r, const std::string& id) {
    mineral_template m;
    m.id = id;
    read_enum(r, "raw_material", m.raw_material);
    m.atmospheres = read_atmospheres(r);
    r.boolean("is_himical", m.is_himical, false);
    r.boolean("is_radiation", m.is_radiation, false);
    r.boolean("can_scan", m.can_scan, false);
    r.integer("group", m.group, false, 1, 8);
    return m;
}

plant_template read_plant(record_reader& r, const std::string& id) {
    plant_template p;
    p.id = id;
    read_named(r, "shape", k_plant_shapes, p.shape, "plant shape", true);
    read_enum(r, "raw_material", p.raw_material);
    r.integer("count", p.count, false, 1, 100);
    read_rgb(r, "main_color", p.main_color);
    read_rgb(r, "stem_color", p.stem_color);
    return p;
}

planet_texture_set read_textures(record_reader& r, const std::string& id) {
    planet_texture_set t;
    t.id = id;
    read_rgb(r, "sand", t.sand);
    read_rgb(r, "grass_base", t.grass_base);
    read_rgb(r, "grass_second", t.grass_second);
    read_rgb(r, "rocks", t.rocks);
    // No "grass": a bare planet without tufts.
    t.has_grass = r.numbers<3>("grass", t.grass, false, 0.0f, 1.0f);
    read_color(r, "water_color", t.water_color);
    return t;
}

void read_generator(record_reader& top, gen_planets_data& g) {
    // Plants and ground colours first: the looks name them.
    read_records(top, "plants",
                 [&](record_reader& r, const std::string& id) { g.plants.push_back(read_plant(r, id)); });
    read_records(top, "planet_textures", [&](record_reader& r, const std::string& id) {
        g.planet_textures.push_back(read_textures(r, id));
    });
    read_records(top, "station_templates", [&](record_reader& r, const std::string& id) {
        station_template s;
        s.id = id;
        s.npcs = read_list<NPCType>(
            r, "npcs", [](std::string_view n) { return save_enum_from_name<NPCType>(n); },
            save_enum<NPCType>::name);
        g.station_templates.push_back(std::move(s));
    });
    read_records(top, "planet_objects", [&](record_reader& r, const std::string& id) {
        planet_object_template p;
        p.id = id;
        r.number("ground_plane_radius", p.ground_plane_radius, false, 1.0f, 200.0f);
        r.number("activator_dist", p.activator_dist, false, 1.0f, 1000.0f);
        r.integer("npc_slots", p.npc_slots, false, 0, 8);
        read_enum(r, "object_type", p.object_type);
        g.planet_objects.push_back(std::move(p));
    });
    read_records(top, "required_minerals", [&](record_reader& r, const std::string& id) {
        g.required_minerals.push_back(read_mineral(r, id));
    });
    read_records(top, "minerals",
                 [&](record_reader& r, const std::string& id) { g.minerals.push_back(read_mineral(r, id)); });
    read_records(top, "resourse_objects", [&](record_reader& r, const std::string& id) {
        recourse_object_template o;
        o.id = id;
        read_key(r, "obj_type", o.obj_type);
        g.resourse_objects.push_back(std::move(o));
    });
    read_records(top, "plants_presets", [&](record_reader& r, const std::string& id) {
        PlanetContent c;
        c.id = id;
        r.boolean("forced", c.forced, false);
        r.boolean("can_water", c.can_water, false);
        static constexpr std::string_view ground_names[] = {"metal", "ground", "snow",
                                                            "rock",  "swarm",  "water"};
        read_named(r, "ground_type", ground_names, c.ground_type, "ground type", false);
        c.atmospheres = read_atmospheres(r);
        read_color(r, "atmosphere_color", c.atmosphere_color);
        read_color(r, "horizont_color", c.horizont_color);
        read_color(r, "base_color", c.base_color);
        read_color(r, "water_color", c.water_color);
        // A look draws its plants by index from these lists and paints the
        // ground from its texture set: a wrong name is refused here rather
        // than leaving a planet bare.
        for (const char* key : {"plants", "underwater_plants"}) {
            std::vector<std::string>& names =
                key == std::string_view("plants") ? c.plants : c.underwater_plants;
            r.texts(key, names, false);
            const value* list = r.take(key, false);
            for (const std::string& p : names)
                if (!g.FindPlant(p)) r.fail(*list, key, platform::cat("unknown plant '", p, "'"));
        }
        if (c.plants.empty()) r.fail(r.object(), "plants", "the list is empty; a planet needs plants");
        if (r.text("textures", c.textures, true) && !g.FindTextures(c.textures))
            r.fail(*r.take("textures", true), "textures",
                   platform::cat("unknown texture set '", c.textures, "'"));
        g.plants_presets.push_back(std::move(c));
    });
    read_records(top, "planet_presets", [&](record_reader& r, const std::string& id) {
        PlanetPresset p;
        p.id = id;
        p.atmospheres = read_atmospheres(r);
        r.number("terrain_height", p.terrain_height, false, 0.0f, 1.0f);
        r.number("texture_size", p.texture_size, false, 0.0f, 100.0f);
        g.planet_presets.push_back(std::move(p));
    });
    top.finish();

    // Cross-checks: the generator needs one station and one kind of special
    // place, and a look and a terrain preset for each of the seven atmospheres.
    const value& root = top.object();
    if (g.station_templates.empty())
        top.fail(root, "station_templates", "empty: every system needs a station");
    if (g.planet_objects.empty()) top.fail(root, "planet_objects", "empty: planets need special places");
    const bool any_forced = std::any_of(g.plants_presets.begin(), g.plants_presets.end(),
                                        [](const PlanetContent& c) { return c.forced; });
    for (size_t a = 0; a < text_key_count<AtmosphereType>(); ++a) {
        const auto atm = static_cast<AtmosphereType>(a);
        const bool look =
            any_forced || std::any_of(g.plants_presets.begin(), g.plants_presets.end(),
                                      [&](const PlanetContent& c) { return c.HasAtmosphere(atm); });
        if (!look)
            top.fail(root, "plants_presets",
                     platform::cat("no look preset for atmosphere '", text_key_name(atm), "'"));
        const bool shape =
            std::any_of(g.planet_presets.begin(), g.planet_presets.end(), [&](const PlanetPresset& p) {
                return std::find(p.atmospheres.begin(), p.atmospheres.end(), atm) != p.atmospheres.end();
            });
        if (!shape)
            top.fail(root, "planet_presets",
                     platform::cat("no terrain preset for atmosphere '", text_key_name(atm), "'"));
    }
}

void read_map(record_reader& r, star_map_settings& m) {
    r.integer("space_map_seed", m.space_map_seed, false, std::numeric_limits<std::int32_t>::min());
    // Limits keep the map small enough to build within a frame.
    r.integer("systems_count", m.systems_count, false, 1, 100000);
    r.integer("chunk_side_count", m.chunk_side_count, false, 0, 100);
    r.number("chunck_size", m.chunck_size, false, 0.001f, 1.0e6f);
    r.integer("start_planet_seed", m.start_planet_seed, true, 10000, 99999998);
    r.boolean("start_is_day", m.start_is_day, false);
    r.finish();
}

}  // namespace

universe_data load_universe_data_from_text(std::string_view generator_text, std::string_view generator_file,
                                           std::string_view map_text, std::string_view map_file) {
    universe_data out;
    if (const auto root = platform::parse_data_object(generator_text, generator_file, out.errors)) {
        record_errors errors(generator_file, out.errors);
        record_reader top(errors, *root, "generator");
        read_generator(top, out.generator);
    }
    if (const auto root = platform::parse_data_object(map_text, map_file, out.errors)) {
        record_errors errors(map_file, out.errors);
        record_reader top(errors, *root, "star_map");
        read_map(top, out.map);
    }
    return out;
}

universe_data load_universe_data(const std::filesystem::path& folder) {
    const auto gen_path = folder / "system_generator.json";
    const auto map_path = folder / "star_map.json";
    universe_data out;
    const auto gen_text = platform::read_data_file(gen_path, out.errors);
    const auto map_text = platform::read_data_file(map_path, out.errors);
    if (gen_text && map_text)
        out = load_universe_data_from_text(*gen_text, gen_path.string(), *map_text, map_path.string());
    return out;
}

std::filesystem::path universe_data_folder() {
    return platform::shipped_data_folder() / "universe";
}
