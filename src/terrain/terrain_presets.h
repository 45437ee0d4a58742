#pragma once
// Authored terrain data (data/terrain/terrain_presets.json): shape presets
// (noise settings and relief, keyed by the system generator's preset ids).
// Oceans stand at half the relief (water_level = surface_heigh +
// terrain_height * 0.5), so a shape's noise decides how much of a wet
// planet is sea. The ground's colours come from the look presets
// (planet_look.h). Loaded once, read-only afterwards.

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
};

struct terrain_presets {
    std::vector<terrain_shape_preset> shapes;
    std::vector<std::string> errors;  // "file:line: record 'id': what is wrong"
    bool ok() const { return errors.empty(); }

    // The shape with this id; else the first fitting the atmosphere, chosen
    // by the seed (no shared-generator draws); else the first shape.
    const terrain_shape_preset* shape_for(std::string_view id, AtmosphereType atm, std::int32_t seed) const;
};

terrain_presets load_terrain_presets_from_text(std::string_view text, std::string_view file);
terrain_presets load_terrain_presets(const std::filesystem::path& file);
// data/terrain/terrain_presets.json of the shipped data folder.
std::filesystem::path terrain_presets_file();

// A tiling ground texture: `base` mottled by the noise, side `size`. The
// same colour and seed give the same pixels everywhere.
std::unique_ptr<platform::texture2d> make_ground_texture(const platform::vec3& base, std::int32_t seed,
                                                         int size = 128);
// Its pixels, row by row (size clamped to 2..1024 as above).
std::vector<platform::vec4> ground_texture_pixels(const platform::vec3& base, std::int32_t seed, int size);
