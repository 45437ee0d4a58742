#pragma once
// Authored terrain data (data/terrain/terrain_presets.json): shape presets
// (noise settings and relief, keyed by the system generator's preset ids)
// and ground looks per atmosphere (colours from which the ground textures
// are generated at start). Loaded once, read-only afterwards.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "save/planet_enums.h"
#include "terrain/terrain_noise.h"

namespace platform {
class texture2d;
}

struct terrain_shape_preset {
    std::string id;
    std::vector<AtmosphereType> atmospheres;
    NoiseSettings noise;
    float terrain_height = 300.0f;  // world units
    float texture_size = 0.07f;
    // Ocean radius above surface_heigh as a share of terrain_height, for
    // planets with water.
    float water_height = 0.62f;
};

struct terrain_ground_look {
    std::string id;
    std::vector<AtmosphereType> atmospheres;
    platform::vec3 sand{0.76f, 0.7f, 0.5f};
    platform::vec3 grass_base{0.25f, 0.45f, 0.18f};
    platform::vec3 grass_second{0.35f, 0.5f, 0.2f};
    platform::vec3 rocks{0.45f, 0.43f, 0.4f};
    platform::vec4 water_color{0.1f, 0.3f, 0.6f, 1.0f};
    platform::vec4 atmosphere_color{0.45f, 0.7f, 1.0f, 1.0f};
};

struct terrain_presets {
    std::vector<terrain_shape_preset> shapes;
    std::vector<terrain_ground_look> grounds;
    std::vector<std::string> errors;  // "file:line: record 'id': what is wrong"
    bool ok() const { return errors.empty(); }

    // The shape with this id; else the first fitting the atmosphere, chosen
    // by the seed (no shared-generator draws); else the first shape.
    const terrain_shape_preset* shape_for(std::string_view id, AtmosphereType atm, std::int32_t seed) const;
    const terrain_ground_look* ground_for(AtmosphereType atm, std::int32_t seed) const;
};

terrain_presets load_terrain_presets_from_text(std::string_view text, std::string_view file);
terrain_presets load_terrain_presets(const std::filesystem::path& file);
// data/terrain/terrain_presets.json of the shipped data folder.
std::filesystem::path terrain_presets_file();

// A tiling ground texture: `base` mottled by the noise, side `size`. The
// same colour and seed give the same pixels everywhere.
std::unique_ptr<platform::texture2d> make_ground_texture(const platform::vec3& base, std::int32_t seed,
                                                         int size = 128);
