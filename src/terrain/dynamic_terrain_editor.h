#pragma once
// DynamicTerrainEditor: puts a grid_terrain (grid_terrain.h) on its own
// object's mesh renderer and mesh collider and edits it with the brush
// while a pointer button is held: the primary button raises the ground under
// the pointer, the secondary one digs. The brush reads `brush`, which the
// owner (or a script) sets every frame; brush_from_touches maps fingers to
// it. It works on its own object only: a ray that hits another collider, or
// nothing, leaves the patch alone. The renderer's material is the scene's.
// Main thread only.

#include "platform/input.h"
#include "platform/scene.h"
#include "terrain/grid_terrain.h"

namespace platform {
class camera;
class mesh;
class mesh_collider;
}  // namespace platform

struct terrain_brush {
    bool primary = false;          // raise
    bool secondary = false;        // dig
    platform::vec2 pointer{0.0f};  // pixels from the bottom-left of `screen`
    glm::ivec2 screen{1, 1};
};

// One finger held raises under it; two fingers dig under the first.
terrain_brush brush_from_touches(const platform::input_state& in);

class DynamicTerrainEditor final : public platform::component {
public:
    grid_terrain terrain;  // its settings are read at start
    terrain_brush brush;
    platform::weak<platform::camera> cam;  // none: the first camera of the scene

    void on_start() override;
    void on_update(float dt) override;

    // One frame of input: the brush at the pointer while a button is held.
    void HandleInput();
    // The ray through the pointer hits this patch: edit at the hit point.
    void EditTerrain(float strength, bool raising);
    const platform::mesh* get_mesh() const;

private:
    void push_mesh(bool rebuilt);
    platform::weak<platform::mesh_collider> m_collider;
};
