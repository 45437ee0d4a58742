#pragma once
// Low-poly plant shapes for planets that have no authored plant templates:
// a tree (trunk and two cones of leaves) and a grass tuft. Colours are baked
// into the vertices so one material serves every plant of a planet.

#include <memory>

#include "platform/math.h"
#include "platform/render.h"

// About 2.2 units tall, standing on y = 0.
std::unique_ptr<platform::mesh> make_tree_mesh(const platform::vec3& trunk_color,
                                               const platform::vec3& leaf_color);
// About 0.5 units tall, growing along +Z from z = 0 (grass is placed with
// Z on the surface normal); blades are seen from both sides.
std::unique_ptr<platform::mesh> make_grass_tuft_mesh();
