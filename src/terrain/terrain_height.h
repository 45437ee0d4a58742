#pragma once
// The planet height function: surface points over directions from the
// planet's centre, levelled near special places. A plain model, no scene:
// the planet body feeds it the planet's numbers and the special places, the
// mesh generator and every placement query read it.

#include <cstdint>
#include <vector>

#include "platform/curve.h"
#include "platform/math.h"
#include "terrain/terrain_noise.h"
#include "universe/terrain_feature.h"

// One special place as the height function sees it: its position relative
// to the planet centre (planets are never rotated, so this is also its
// direction from the centre) and its levelling. Copied in by the planet body
// whenever the list of places changes, so no scene object is read per vertex.
struct level_site {
    platform::vec3 local_position{0.0f};
    float ground_plane_radius = 15.0f;
    TerrainFeature tarrain_feature;
};

// The numbers of one planet the height function needs.
struct planet_shape {
    float size = 0.0f;            // diameter of the base sphere
    float surface_heigh = 0.0f;   // base radius of the terrain
    float terrain_height = 0.0f;  // amplitude of h in world units
    float water_level = 0.0f;     // ocean radius, 0 without ocean
    bool has_water = false;
    float texture_size = 0.07f;
};

// Height operations of a planet. Holds its own Noise (rebuilt from the seed)
// and a copy of the preset's settings. Main thread only (not because of
// state: Evaluate reads only its table, but callers are components).
class planet_surface {
public:
    planet_surface() = default;
    planet_surface(const planet_shape& shape, std::int32_t seed, const NoiseSettings& settings)
        : shape(shape), noise(seed), noise_settings(settings) {}

    planet_shape shape;
    Noise noise;
    NoiseSettings noise_settings;
    // In the order the places were created; the first one in range decides.
    std::vector<level_site> planet_objects;
    height_range_log range_log;

    float GetFinalNoise(const platform::vec3& p);
    platform::vec3 CaclcFinalPoint(const platform::vec3& p, float n, float add_down) const;
    float CheckForPlanetObject(const platform::vec3& point, float base_noise);
    // The surface point in unit direction p (not normalised here), relative to
    // the centre; `down` lowers it by 5 along p (low-detail pieces).
    platform::vec3 GetPointOnSphere(const platform::vec3& p, bool down);
    // The height value GetPointOnSphere uses for p: levelled when levelling
    // moves it by more than 0.001, else the plain one.
    float final_height(const platform::vec3& p, float add_down = 0.0f);
    // Radius of the surface (down not applied) for a height value.
    float radius_of(float h) const { return shape.surface_heigh + shape.terrain_height * h; }
    // Surface radius in unit direction p.
    float radius_at(const platform::vec3& p) { return radius_of(final_height(p)); }
};

// Height of the low-detail pieces below the true surface.
inline constexpr float k_low_piece_drop = 5.0f;
