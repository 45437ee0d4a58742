#pragma once
// The look of every base block: flat-shaded metal built from boxes, with
// colours in the vertices so one lit material serves every block. Each
// mesh is in its block's frame (block_templates.h) and fills its collider.

#include <memory>

#include "platform/render.h"
#include "save/save_enums.h"

std::unique_ptr<platform::mesh> block_mesh(BaseBlockType type);
// The small glowing marker of a free anchor, `radius` across.
std::unique_ptr<platform::mesh> anchor_mesh(float radius);
