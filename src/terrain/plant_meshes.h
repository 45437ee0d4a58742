#pragma once
// Low-poly plant shapes, one per plant_shape, built from a plant kind's two
// colours, and the grass tuft. Colours are baked into the vertices so one
// material serves every plant of a planet. Plants stand on y = 0 along +Y.

#include <memory>

#include "platform/math.h"
#include "platform/render.h"
#include "universe/system_data.h"

std::unique_ptr<platform::mesh> make_plant_mesh(const plant_template& kind);

// The solid part of a plant kind at scale 1: an upright capsule round its
// trunk or body (local Y), so the player bumps into the stem, not the leaves.
struct plant_collider_size {
    float radius = 0.3f;
    float height = 2.0f;
};
plant_collider_size plant_collider_of(plant_shape shape);

// About 0.5 units tall, growing along +Z from z = 0 (grass is placed with
// Z on the surface normal); blades are seen from both sides.
std::unique_ptr<platform::mesh> make_grass_tuft_mesh();
