#pragma once
// Authored data the system generator chooses from: station templates, the
// kinds of special places, minerals, gatherable resources, look presets and
// terrain presets, and the star-map settings with the new-game start planet.
// Loaded once from data/universe/ and read-only afterwards. Every system's
// records depend on the order of these lists, so reordering them moves
// planets and identifiers (the golden tests catch it).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "universe/universe_records.h"

struct station_template {
    std::string id;  // object template that is instantiated at entry
    // The station's characters, in the order of their dialog components.
    std::vector<NPCType> npcs;
};

// A special place: the object template of its kind (built by
// register_place_templates), the ground levelled under it and how near the
// player must come for the place to switch on and greet them.
struct planet_object_template {
    std::string id;
    PlanetObjectType object_type = PlanetObjectType::bulding;
    float ground_plane_radius = 15.0f;
    float activator_dist = 40.0f;
    int npc_slots = 0;  // room for the characters dialogs will put there
};

// A mineral deposit: `group` rocks side by side, each mined on its own; the
// group goes once its last rock is gone. Chemical and radioactive rocks
// need a suit module before the tool bites.
struct mineral_template {
    std::string id;
    RawMaterialType raw_material = RawMaterialType::iron;
    std::vector<AtmosphereType> atmospheres;  // where it occurs
    bool is_himical = false;
    bool is_radiation = false;
    bool can_scan = true;
    int group = 1;
};

// Shapes the plant meshes are built in.
enum class plant_shape : std::int32_t { pine, broadleaf, bush, cactus, mushroom, kelp, coral, count };
std::string_view plant_shape_name(plant_shape s);

// A plant kind: a procedural mesh in two colours, solid, and harvested by
// the tool like a mineral for `count` (times its drawn scale) of its material.
struct plant_template {
    std::string id;
    plant_shape shape = plant_shape::pine;
    RawMaterialType raw_material = RawMaterialType::carbon;
    int count = 2;
    platform::vec3 main_color{0.25f, 0.5f, 0.2f};  // leaves, cap, fronds
    platform::vec3 stem_color{0.36f, 0.25f, 0.16f};
};

// The ground colours a look paints its four surface layers with (tiled
// noise textures are made from them), its grass tufts and its ocean.
struct planet_texture_set {
    std::string id;
    platform::vec3 sand{0.76f, 0.7f, 0.5f};
    platform::vec3 grass_base{0.25f, 0.45f, 0.18f};
    platform::vec3 grass_second{0.35f, 0.5f, 0.2f};
    platform::vec3 rocks{0.45f, 0.43f, 0.4f};
    bool has_grass = true;
    platform::vec3 grass{0.35f, 0.5f, 0.2f};
    platform::vec4 water_color{0.1f, 0.3f, 0.6f, 1.0f};
};

struct recourse_object_template {
    std::string id;
    ResourseObjectType obj_type = ResourseObjectType::raw;
};

// Look of a planet. base_color and water_color paint the untextured body.
struct PlanetContent {
    std::string id;
    bool forced = false;  // taken for every planet, without a draw
    bool can_water = false;
    GroundMaterialType ground_type = GroundMaterialType::ground;
    std::vector<AtmosphereType> atmospheres;
    platform::vec4 atmosphere_color{0.0f, 1.0f, 1.0f, 1.0f};
    platform::vec4 horizont_color{1.0f, 1.0f, 1.0f, 1.0f};
    platform::vec4 base_color{0.5f, 0.5f, 0.5f, 1.0f};
    platform::vec4 water_color{0.1f, 0.3f, 0.8f, 1.0f};
    // Ids into gen_planets_data::plants and ::planet_textures, checked at load.
    std::vector<std::string> plants, underwater_plants;
    std::string textures;

    bool HasAtmosphere(AtmosphereType atm) const;
};

// Terrain shape preset. An atmosphere listed twice is twice as likely.
struct PlanetPresset {
    std::string id;
    std::vector<AtmosphereType> atmospheres;
    float terrain_height = 0.05f;
    float texture_size = 0.07f;
};

struct gen_planets_data {
    std::vector<station_template> station_templates;
    std::vector<planet_object_template> planet_objects;
    std::vector<mineral_template> required_minerals;
    std::vector<mineral_template> minerals;
    std::vector<recourse_object_template> resourse_objects;
    std::vector<PlanetContent> plants_presets;
    std::vector<PlanetPresset> planet_presets;
    std::vector<plant_template> plants;
    std::vector<planet_texture_set> planet_textures;

    // By id; null when there is none (the loader has checked every id a
    // look names, so null means a record made in code named a wrong one).
    const plant_template* FindPlant(std::string_view id) const;
    const planet_texture_set* FindTextures(std::string_view id) const;
};

struct star_map_settings {
    std::int32_t space_map_seed = 159832357;
    int systems_count = 100;
    int chunk_side_count = 5;
    float chunck_size = 2.0f;
    // Planet seed of the new-game start: a planet of the map built from the
    // values above (tests hold it to that).
    std::int32_t start_planet_seed = 0;
    bool start_is_day = true;
};

// One loaded universe data set. Problems are collected over the whole load,
// each "file:line: record 'id': what is wrong"; with any problem the data is
// not to be used.
struct universe_data {
    gen_planets_data generator;
    star_map_settings map;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// Reads system_generator.json and star_map.json from `folder`.
universe_data load_universe_data(const std::filesystem::path& folder);
// As above, from texts; the names appear in the messages.
universe_data load_universe_data_from_text(std::string_view generator_text, std::string_view generator_file,
                                           std::string_view map_text, std::string_view map_file);
// data/universe of the shipped data folder.
std::filesystem::path universe_data_folder();
