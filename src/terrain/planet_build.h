#pragma once
// The long part of making a planet body: the base sphere lifted onto the
// terrain with its normals, its splat, and the four ground textures. It
// depends only on the planet's height function (seed and preset, before any
// special place levels it) and its ground look, so it is built on a worker
// and kept while the game runs: coming back to a system costs next to
// nothing. Draws nothing from the shared random generators.

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "platform/math.h"
#include "terrain/planet_look.h"
#include "terrain/terrain_height.h"
#include "terrain/terrain_presets.h"

// How far the base sphere lies below the terrain surface (low pieces are 5 below).
inline constexpr float k_base_sphere_drop = 8.0f;

// Side of the base sphere's splat and of each ground texture.
inline constexpr int k_base_splat_size = 128;
inline constexpr int k_ground_texture_size = 128;

struct planet_body_surface {
    std::vector<platform::vec3> positions;  // unit sphere lifted, in planet radii
    std::vector<platform::vec3> normals;
    std::vector<platform::vec4> splat;                  // k_base_splat_size squared
    std::array<std::vector<platform::vec4>, 4> ground;  // sand, grass base, grass second, rocks
    height_range_log range_log;                         // what the build logged
};

// The 256 x 128 unit uv sphere every base sphere starts from, built once.
struct unit_base_sphere {
    std::vector<platform::vec3> positions;
    std::vector<platform::vec2> uvs;
    std::vector<std::uint32_t> indices;
};
const unit_base_sphere& base_sphere_template();

// Pure: the same inputs give the same bytes on any thread.
// `seed` is the planet's: its ground textures use seed + 0..3.
planet_body_surface build_planet_body_surface(planet_surface surface, std::int32_t seed,
                                              const terrain_ground_look& ground);

using planet_body_build = std::shared_future<std::shared_ptr<const planet_body_surface>>;
// The build for this surface and look: the kept one, else a new job on the
// game's pool. Main thread only.
planet_body_build planet_body_build_for(const planet_surface& surface, std::int32_t seed,
                                        const terrain_ground_look& ground);
// Builds kept while the game runs (the oldest are let go beyond sixteen).
size_t planet_body_builds_kept();
// Lets every kept build go, so the next body is built afresh (benchmarks,
// and tests comparing builds).
void forget_planet_body_builds();
