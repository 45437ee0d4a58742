#pragma once
// How the ground is shaped under a special place: a record each
// planet_object carries and the planet's height function reads.

#include <cstdint>

#include "platform/curve.h"

enum class TerrainFeatureType : std::int32_t { building = 0, krator = 1, volcano = 2 };

// How the ground under a special place is levelled. `presset` maps the
// distance over twice the ground radius (0 centre .. 1 edge) to the blend
// weight toward the place's own height.
struct TerrainFeature {
    TerrainFeatureType feature_type = TerrainFeatureType::building;
    platform::curve presset;
};

// Flat under the place out to its ground radius, easing back to the natural
// ground by twice that: what every shipped place stands on.
inline TerrainFeature level_ground_feature() {
    TerrainFeature f;
    f.presset = platform::curve{{0.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};
    return f;
}
