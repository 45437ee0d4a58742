#pragma once
// Plain records of the star map and of a system's planets. None of them is
// saved: they are rebuilt from seeds at every start and every entry, so the
// order in which their fields are drawn is binding (planet_records.cpp,
// star_map.cpp).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "save/planet_enums.h"
#include "save/save_enums.h"

// Ground material of a planet's look preset.
enum class GroundMaterialType : std::int32_t { metal, ground, snow, rock, swarm, water };

// One system of the map, as the map made it.
struct SpaceSystemInfo {
    std::string name;
    std::int32_t seed = 0;           // [1000, 99999999): seed of everything inside, key in the save
    std::int32_t planets_count = 0;  // 3..6
    // Index into the generator's station templates. Always the value the
    // system's own seed gives (planet_records.h), so searches and the entry
    // name the same station.
    std::int32_t space_station_index = 0;
};

struct PlanetAtmosphereEffect {
    AtmosphereType effect_type = AtmosphereType::none;
    float effect = 0.0f;     // the planet's value, rounded to two decimals
    float threshold = 0.0f;  // harm starts here
    float max = 0.0f;        // full harm here
};

// A special place created on a planet's surface during the entry.
struct PlanetObject {
    platform::weak<platform::object> obj;
};

struct PlanetData {
    std::string planet_name;
    // The planet body once the system is entered; empty for search records.
    platform::weak<platform::object> planet_obj;
    std::int32_t seed = 0;  // [10000, 99999999): terrain seed, key of bases and scans
    bool has_water = false;
    float water_level = 0.0f;  // radius of the ocean surface; 0 without water
    float size = 0.0f;         // [100000, 180100]
    float terrain_height = 0.0f;
    float texture_size = 0.0f;
    float surface_heigh = 0.0f;  // 10 + size * 0.5, set at entry
    std::vector<PlanetObject> planet_objects;
    AtmosphereType atmosphere_type = AtmosphereType::none;
    std::vector<PlanetAtmosphereEffect> atmosphere_effects;  // hot, cold, radiation, electromagnetic, toxic
    std::vector<PlanetObjectType> planet_objects_types;      // creation order, repeats allowed
    std::vector<RawMaterialType> minerals;  // required first, then the atmosphere's, no repeats among those
    GroundMaterialType ground_type = GroundMaterialType::metal;
};

// Criteria of a planet search; each criterion counts only when its flag is set.
struct PlanetFindData {
    bool find_order = true;  // chunks in index order; false: random order
    bool need_seed = false;
    std::int32_t seed = 0;
    bool need_name = false;
    std::string find_name;
    bool need_water = false;
    bool has_water = false;
    // Carried for callers; no search compares sizes.
    bool need_size = false;
    float max_size = 0.0f;
    float min_size = 0.0f;
    bool need_raw_material = false;
    RawMaterialType raw_material = RawMaterialType::beryllium;
    bool need_planet_object = false;
    PlanetObjectType planet_object = PlanetObjectType::bulding;
    bool need_atmoshere = false;
    AtmosphereType atmosphere = AtmosphereType::none;
    // Not read by the search: where the caller puts the player.
    bool need_day = false;
    bool is_day = true;
};
