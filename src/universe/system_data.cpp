#include "universe/system_data.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/data_folder.h"
#include "platform/json_check.h"
#include "platform/log.h"

using nlohmann::json;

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

// Diagnostics for one file. The JSON reader keeps no positions, so a record's
// line is where its id first appears as a string in the text.
class file_reader {
public:
    file_reader(std::string_view text, std::string_view file, std::vector<std::string>& errors)
        : m_text(text), m_file(file), m_errors(errors) {}

    int line_of(std::string_view id) const {
        if (id.empty()) return 1;
        const std::string quoted = "\"" + std::string(id) + "\"";
        const size_t at = m_text.find(quoted);
        if (at == std::string_view::npos) return 1;
        return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + static_cast<long>(at), '\n'));
    }
    void error(std::string_view id, std::string_view what) {
        m_errors.push_back(platform::cat(m_file, ":", line_of(id), ": record '", id, "': ", what));
    }
    void file_error(std::string_view what) { m_errors.push_back(platform::cat(m_file, ":1: ", what)); }

    std::optional<json> parse() {
        if (!platform::check_data_text(m_text, m_file, m_errors)) return std::nullopt;
        try {
            return json::parse(m_text);
        } catch (const json::parse_error& e) {
            file_error(platform::cat("not valid JSON: ", e.what()));
            return std::nullopt;
        }
    }

    // Reports keys of `record` that are not in `allowed`.
    void check_keys(const json& record, std::string_view id,
                    std::initializer_list<std::string_view> allowed) {
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
                error(id, platform::cat("unknown key '", it.key(), "'"));
            }
        }
    }

    template <class E, class Lookup>
    std::optional<E> enum_value(const json& v, std::string_view id, std::string_view key, Lookup lookup) {
        if (!v.is_string()) {
            error(id, platform::cat("'", key, "' must be a name"));
            return std::nullopt;
        }
        auto e = lookup(v.get<std::string>());
        if (!e) error(id, platform::cat("'", key, "': unknown value '", v.get<std::string>(), "'"));
        return e;
    }

    std::vector<AtmosphereType> atmospheres(const json& record, std::string_view id) {
        std::vector<AtmosphereType> out;
        if (!record.contains("atmospheres")) return out;
        const json& list = record["atmospheres"];
        if (!list.is_array()) {
            error(id, "'atmospheres' must be a list");
            return out;
        }
        for (const json& v : list) {
            if (auto a =
                    enum_value<AtmosphereType>(v, id, "atmospheres", text_key_from_name<AtmosphereType>)) {
                out.push_back(*a);
            }
        }
        return out;
    }

    bool boolean(const json& record, std::string_view id, std::string_view key, bool fallback) {
        if (!record.contains(key)) return fallback;
        const json& v = record[std::string(key)];
        if (!v.is_boolean()) {
            error(id, platform::cat("'", key, "' must be true or false"));
            return fallback;
        }
        return v.get<bool>();
    }

    double number(const json& record, std::string_view id, std::string_view key, double fallback, double lo,
                  double hi) {
        if (!record.contains(key)) return fallback;
        const json& v = record[std::string(key)];
        if (!v.is_number()) {
            error(id, platform::cat("'", key, "' must be a number"));
            return fallback;
        }
        const double d = v.get<double>();
        if (!(d >= lo && d <= hi)) {
            error(id, platform::cat("'", key, "' = ", d, " is outside [", lo, ", ", hi, "]"));
            return fallback;
        }
        return d;
    }

    platform::vec4 color(const json& record, std::string_view id, std::string_view key,
                         platform::vec4 fallback) {
        if (!record.contains(key)) return fallback;
        const json& v = record[std::string(key)];
        if (!v.is_array() || (v.size() != 3 && v.size() != 4) ||
            !std::all_of(v.begin(), v.end(), [](const json& c) { return c.is_number(); })) {
            error(id, platform::cat("'", key, "' must be [r, g, b] or [r, g, b, a]"));
            return fallback;
        }
        platform::vec4 c(1.0f);
        for (size_t i = 0; i < v.size(); ++i) c[static_cast<int>(i)] = v[i].get<float>();
        return c;
    }

    platform::vec3 rgb(const json& record, std::string_view id, std::string_view key,
                       platform::vec3 fallback) {
        if (!record.contains(key)) return fallback;
        const json& v = record[std::string(key)];
        if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const json& c) {
                return c.is_number() && c >= 0.0 && c <= 1.0;
            })) {
            error(id, platform::cat("'", key, "' must be [r, g, b] with parts in 0..1"));
            return fallback;
        }
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    std::vector<std::string> names(const json& record, std::string_view id, std::string_view key) {
        std::vector<std::string> out;
        if (!record.contains(key)) return out;
        const json& v = record[std::string(key)];
        if (!v.is_array()) {
            error(id, platform::cat("'", key, "' must be a list of ids"));
            return out;
        }
        for (const json& n : v) {
            if (n.is_string())
                out.push_back(n.get<std::string>());
            else
                error(id, platform::cat("'", key, "': entries must be ids"));
        }
        return out;
    }

    // The records of list `key`, each an object with a unique string "id".
    template <class Fn>
    void records(const json& root, std::string_view key, Fn&& fn) {
        if (!root.contains(key)) {
            file_error(platform::cat("missing list '", key, "'"));
            return;
        }
        const json& list = root[std::string(key)];
        if (!list.is_array()) {
            file_error(platform::cat("'", key, "' must be a list"));
            return;
        }
        std::set<std::string> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const json& r = list[i];
            const std::string fallback_id = platform::cat(key, "[", i, "]");
            if (!r.is_object() || !r.contains("id") || !r["id"].is_string() ||
                r["id"].get<std::string>().empty()) {
                error(fallback_id, "needs a string 'id'");
                continue;
            }
            const std::string id = r["id"].get<std::string>();
            if (!seen.insert(id).second) error(id, platform::cat("id repeated in '", key, "'"));
            fn(r, id);
        }
    }

private:
    std::string_view m_text;
    std::string_view m_file;
    std::vector<std::string>& m_errors;
};

mineral_template read_mineral(file_reader& in, const json& r, const std::string& id) {
    in.check_keys(r, id,
                  {"id", "raw_material", "atmospheres", "is_himical", "is_radiation", "can_scan", "group"});
    mineral_template m;
    m.id = id;
    if (!r.contains("raw_material")) {
        in.error(id, "missing 'raw_material'");
    } else if (auto t = in.enum_value<RawMaterialType>(r["raw_material"], id, "raw_material",
                                                       save_enum_from_name<RawMaterialType>)) {
        m.raw_material = *t;
    }
    m.atmospheres = in.atmospheres(r, id);
    m.is_himical = in.boolean(r, id, "is_himical", false);
    m.is_radiation = in.boolean(r, id, "is_radiation", false);
    m.can_scan = in.boolean(r, id, "can_scan", true);
    m.group = static_cast<int>(in.number(r, id, "group", 1, 1, 8));
    return m;
}

plant_template read_plant(file_reader& in, const json& r, const std::string& id) {
    in.check_keys(r, id, {"id", "shape", "raw_material", "count", "main_color", "stem_color"});
    plant_template p;
    p.id = id;
    if (!r.contains("shape")) {
        in.error(id, "shape: missing");
    } else {
        auto lookup = [](const std::string& n) -> std::optional<plant_shape> {
            for (size_t i = 0; i < std::size(k_plant_shapes); ++i)
                if (k_plant_shapes[i] == n) return static_cast<plant_shape>(i);
            return std::nullopt;
        };
        if (auto sh = in.enum_value<plant_shape>(r["shape"], id, "shape", lookup)) p.shape = *sh;
    }
    if (!r.contains("raw_material")) {
        in.error(id, "raw_material: missing");
    } else if (auto t = in.enum_value<RawMaterialType>(r["raw_material"], id, "raw_material",
                                                       save_enum_from_name<RawMaterialType>)) {
        p.raw_material = *t;
    }
    p.count = static_cast<int>(in.number(r, id, "count", p.count, 1, 100));
    p.main_color = in.rgb(r, id, "main_color", p.main_color);
    p.stem_color = in.rgb(r, id, "stem_color", p.stem_color);
    return p;
}

planet_texture_set read_textures(file_reader& in, const json& r, const std::string& id) {
    in.check_keys(r, id, {"id", "sand", "grass_base", "grass_second", "rocks", "grass", "water_color"});
    planet_texture_set t;
    t.id = id;
    t.sand = in.rgb(r, id, "sand", t.sand);
    t.grass_base = in.rgb(r, id, "grass_base", t.grass_base);
    t.grass_second = in.rgb(r, id, "grass_second", t.grass_second);
    t.rocks = in.rgb(r, id, "rocks", t.rocks);
    // No "grass": a bare planet without tufts.
    t.has_grass = r.contains("grass");
    t.grass = in.rgb(r, id, "grass", t.grass);
    t.water_color = in.color(r, id, "water_color", t.water_color);
    return t;
}

void read_generator(file_reader& in, const json& root, gen_planets_data& g) {
    in.check_keys(root, "generator",
                  {"station_templates", "planet_objects", "required_minerals", "minerals", "resourse_objects",
                   "plants", "planet_textures", "plants_presets", "planet_presets"});
    // Plants and ground colours first: the looks name them.
    in.records(root, "plants",
               [&](const json& r, const std::string& id) { g.plants.push_back(read_plant(in, r, id)); });
    in.records(root, "planet_textures", [&](const json& r, const std::string& id) {
        g.planet_textures.push_back(read_textures(in, r, id));
    });
    in.records(root, "station_templates", [&](const json& r, const std::string& id) {
        in.check_keys(r, id, {"id", "npcs"});
        station_template s;
        s.id = id;
        if (r.contains("npcs")) {
            if (!r["npcs"].is_array())
                in.error(id, "'npcs' must be a list");
            else
                for (const json& v : r["npcs"])
                    if (auto n = in.enum_value<NPCType>(v, id, "npcs", save_enum_from_name<NPCType>))
                        s.npcs.push_back(*n);
        }
        g.station_templates.push_back(std::move(s));
    });
    in.records(root, "planet_objects", [&](const json& r, const std::string& id) {
        in.check_keys(r, id, {"id", "object_type", "ground_plane_radius", "activator_dist", "npc_slots"});
        planet_object_template p;
        p.id = id;
        p.ground_plane_radius =
            static_cast<float>(in.number(r, id, "ground_plane_radius", p.ground_plane_radius, 1.0, 200.0));
        p.activator_dist =
            static_cast<float>(in.number(r, id, "activator_dist", p.activator_dist, 1.0, 1000.0));
        p.npc_slots = static_cast<int>(in.number(r, id, "npc_slots", p.npc_slots, 0, 8));
        if (!r.contains("object_type"))
            in.error(id, "missing 'object_type'");
        else if (auto t = in.enum_value<PlanetObjectType>(r["object_type"], id, "object_type",
                                                          save_enum_from_name<PlanetObjectType>))
            p.object_type = *t;
        g.planet_objects.push_back(std::move(p));
    });
    in.records(root, "required_minerals", [&](const json& r, const std::string& id) {
        g.required_minerals.push_back(read_mineral(in, r, id));
    });
    in.records(root, "minerals",
               [&](const json& r, const std::string& id) { g.minerals.push_back(read_mineral(in, r, id)); });
    in.records(root, "resourse_objects", [&](const json& r, const std::string& id) {
        in.check_keys(r, id, {"id", "obj_type"});
        recourse_object_template o;
        o.id = id;
        if (!r.contains("obj_type"))
            in.error(id, "missing 'obj_type'");
        else if (auto t = in.enum_value<ResourseObjectType>(r["obj_type"], id, "obj_type",
                                                            text_key_from_name<ResourseObjectType>))
            o.obj_type = *t;
        g.resourse_objects.push_back(std::move(o));
    });
    in.records(root, "plants_presets", [&](const json& r, const std::string& id) {
        in.check_keys(
            r, id,
            {"id", "forced", "can_water", "ground_type", "atmospheres", "atmosphere_color", "horizont_color",
             "base_color", "water_color", "plants", "underwater_plants", "textures"});
        PlanetContent c;
        c.id = id;
        c.forced = in.boolean(r, id, "forced", false);
        c.can_water = in.boolean(r, id, "can_water", false);
        if (r.contains("ground_type")) {
            static constexpr std::string_view names[] = {"metal", "ground", "snow", "rock", "swarm", "water"};
            auto lookup = [](const std::string& n) -> std::optional<GroundMaterialType> {
                for (size_t i = 0; i < std::size(names); ++i)
                    if (names[i] == n) return static_cast<GroundMaterialType>(i);
                return std::nullopt;
            };
            if (auto t = in.enum_value<GroundMaterialType>(r["ground_type"], id, "ground_type", lookup))
                c.ground_type = *t;
        }
        c.atmospheres = in.atmospheres(r, id);
        c.atmosphere_color = in.color(r, id, "atmosphere_color", c.atmosphere_color);
        c.horizont_color = in.color(r, id, "horizont_color", c.horizont_color);
        c.base_color = in.color(r, id, "base_color", c.base_color);
        c.water_color = in.color(r, id, "water_color", c.water_color);
        // A look draws its plants by index from these lists and paints the
        // ground from its texture set: a wrong name is refused here rather
        // than leaving a planet bare.
        c.plants = in.names(r, id, "plants");
        c.underwater_plants = in.names(r, id, "underwater_plants");
        if (c.plants.empty()) in.error(id, "plants: the list is empty; a planet needs plants");
        for (const char* key : {"plants", "underwater_plants"}) {
            for (const std::string& p : key == std::string_view("plants") ? c.plants : c.underwater_plants)
                if (!g.FindPlant(p)) in.error(id, platform::cat(key, ": unknown plant '", p, "'"));
        }
        if (!r.contains("textures") || !r["textures"].is_string())
            in.error(id, "textures: missing (the id of a planet_textures record)");
        else if (c.textures = r["textures"].get<std::string>(); !g.FindTextures(c.textures))
            in.error(id, platform::cat("textures: unknown texture set '", c.textures, "'"));
        g.plants_presets.push_back(std::move(c));
    });
    in.records(root, "planet_presets", [&](const json& r, const std::string& id) {
        in.check_keys(r, id, {"id", "atmospheres", "terrain_height", "texture_size"});
        PlanetPresset p;
        p.id = id;
        p.atmospheres = in.atmospheres(r, id);
        p.terrain_height = static_cast<float>(in.number(r, id, "terrain_height", p.terrain_height, 0.0, 1.0));
        p.texture_size = static_cast<float>(in.number(r, id, "texture_size", p.texture_size, 0.0, 100.0));
        g.planet_presets.push_back(std::move(p));
    });

    // Cross-checks: the generator needs one station and one kind of special
    // place, and a look and a terrain preset for each of the seven atmospheres.
    if (g.station_templates.empty())
        in.file_error("'station_templates' is empty: every system needs a station");
    if (g.planet_objects.empty()) in.file_error("'planet_objects' is empty: planets need special places");
    const bool any_forced = std::any_of(g.plants_presets.begin(), g.plants_presets.end(),
                                        [](const PlanetContent& c) { return c.forced; });
    for (size_t a = 0; a < text_key_count<AtmosphereType>(); ++a) {
        const auto atm = static_cast<AtmosphereType>(a);
        const bool look =
            any_forced || std::any_of(g.plants_presets.begin(), g.plants_presets.end(),
                                      [&](const PlanetContent& c) { return c.HasAtmosphere(atm); });
        if (!look) in.file_error(platform::cat("no look preset for atmosphere '", text_key_name(atm), "'"));
        const bool shape =
            std::any_of(g.planet_presets.begin(), g.planet_presets.end(), [&](const PlanetPresset& p) {
                return std::find(p.atmospheres.begin(), p.atmospheres.end(), atm) != p.atmospheres.end();
            });
        if (!shape)
            in.file_error(platform::cat("no terrain preset for atmosphere '", text_key_name(atm), "'"));
    }
}

void read_map(file_reader& in, const json& root, star_map_settings& m) {
    const std::string id = "star_map";
    in.check_keys(root, id,
                  {"space_map_seed", "systems_count", "chunk_side_count", "chunck_size", "start_planet_seed",
                   "start_is_day"});
    constexpr double int_max = std::numeric_limits<std::int32_t>::max();
    constexpr double int_min = std::numeric_limits<std::int32_t>::min();
    auto integer = [&](std::string_view key, int fallback, double lo, double hi) {
        const double d = in.number(root, id, key, fallback, lo, hi);
        if (d != static_cast<double>(static_cast<std::int64_t>(d))) {
            in.error(id, platform::cat("'", key, "' must be a whole number"));
            return fallback;
        }
        return static_cast<int>(d);
    };
    m.space_map_seed = integer("space_map_seed", m.space_map_seed, int_min, int_max);
    // Limits keep the map small enough to build within a frame.
    m.systems_count = integer("systems_count", m.systems_count, 1, 100000);
    m.chunk_side_count = integer("chunk_side_count", m.chunk_side_count, 0, 100);
    m.chunck_size = static_cast<float>(in.number(root, id, "chunck_size", m.chunck_size, 0.001, 1.0e6));
    if (!root.contains("start_planet_seed")) in.error(id, "missing 'start_planet_seed'");
    m.start_planet_seed = integer("start_planet_seed", m.start_planet_seed, 10000, 99999998);
    m.start_is_day = in.boolean(root, id, "start_is_day", m.start_is_day);
}

}  // namespace

universe_data load_universe_data_from_text(std::string_view generator_text, std::string_view generator_file,
                                           std::string_view map_text, std::string_view map_file) {
    universe_data out;
    {
        file_reader in(generator_text, generator_file, out.errors);
        if (auto root = in.parse()) {
            if (root->is_object())
                read_generator(in, *root, out.generator);
            else
                in.file_error("top level must be an object");
        }
    }
    {
        file_reader in(map_text, map_file, out.errors);
        if (auto root = in.parse()) {
            if (root->is_object())
                read_map(in, *root, out.map);
            else
                in.file_error("top level must be an object");
        }
    }
    return out;
}

universe_data load_universe_data(const std::filesystem::path& folder) {
    const auto gen_path = folder / "system_generator.json";
    const auto map_path = folder / "star_map.json";
    const auto gen_text = platform::read_file(gen_path);
    const auto map_text = platform::read_file(map_path);
    if (!gen_text || !map_text) {
        universe_data out;
        if (!gen_text) out.errors.push_back(platform::cat(gen_path.string(), ":1: cannot read the file"));
        if (!map_text) out.errors.push_back(platform::cat(map_path.string(), ":1: cannot read the file"));
        return out;
    }
    return load_universe_data_from_text(*gen_text, gen_path.string(), *map_text, map_path.string());
}

std::filesystem::path universe_data_folder() {
    return platform::shipped_data_folder() / "universe";
}
