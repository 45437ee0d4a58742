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

struct planet_object_template {
    std::string id;
    PlanetObjectType object_type = PlanetObjectType::bulding;
};

struct mineral_template {
    std::string id;
    RawMaterialType raw_material = RawMaterialType::iron;
    std::vector<AtmosphereType> atmospheres;  // where it occurs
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
