#pragma once
// Procedural meshes of the ship's parts, made from a template's shape row:
// flat-shaded low-poly hulls with the part's colours baked into the vertex
// colours (the material's "_Color" then tints the whole part). Each part is
// centred on its origin along its length; wings grow from x = 0 toward +x;
// antennas stand on y = 0. Deterministic: the same row gives the same mesh.

#include <memory>

#include "platform/render.h"
#include "ship/ship_parts.h"

std::unique_ptr<platform::mesh> make_part_mesh(const ship_part_template& t);

// Where an engine part's flame starts, in the part's own space (its rear).
platform::vec3 flame_point(const ship_part_template& t);
