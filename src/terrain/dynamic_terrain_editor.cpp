/*
 * Turns a held brush into changes of the ground: the pointer becomes a ray, its hit on this object
 * a point in the object's own space, and that point an edit of the grid. on_start comes first, as
 * it builds the grid and gives the renderer the mesh that push_mesh fills. Each push feeds
 * renderer and collider alike, so later rays meet the edited shape.
 */
#include "terrain/dynamic_terrain_editor.h"

#include "platform/physics.h"
#include "platform/render.h"

// With no active touch both buttons stay false. On a screen 600 pixels high, a first touch at
// (100, 200) gives the pointer (100, 400).
terrain_brush brush_from_touches(const platform::input_state& in) {
    terrain_brush b;
    const platform::vec2 screen = in.screen_size();
    b.screen = glm::ivec2(int(screen.x), int(screen.y));
    int held = 0;
    for (const platform::touch& t : in.touches()) {
        if (!t.active()) continue;
        // Touches count pixels from the top; cameras from the bottom.
        if (held == 0) b.pointer = {t.position.x, screen.y - t.position.y};
        ++held;
    }
    b.primary = held == 1;
    b.secondary = held >= 2;
    return b;
}

void DynamicTerrainEditor::on_start() {
    platform::object& o = owner();
    auto* r = o.get<platform::mesh_renderer>();
    if (!r) r = &o.add<platform::mesh_renderer>();
    auto m = std::make_unique<platform::mesh>();
    m->set_dynamic(true);
    r->set_mesh(std::move(m));
    // A collider is used if the object has one and is not added here; push_mesh skips it when
    // absent.
    if (auto* c = o.get<platform::mesh_collider>()) m_collider = c;
    terrain.InitializeTerrain(terrain.settings.initialWidth, terrain.settings.initialHeight);
    push_mesh(true);
}

void DynamicTerrainEditor::on_update(float) {
    HandleInput();
}

void DynamicTerrainEditor::HandleInput() {
    // Once per frame while held, whatever the frame time.
    if (brush.primary) {
        EditTerrain(terrain.settings.addStrength, true);
    } else if (brush.secondary) {
        EditTerrain(terrain.settings.removeStrength, false);
    }
}

void DynamicTerrainEditor::EditTerrain(float strength, bool raising) {
    const platform::camera* c = cam.get();
    if (!c) c = owner_scene().find_first<platform::camera>(false);
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    if (!c || !world) return;
    const platform::ray ray = c->screen_point_to_ray(brush.pointer, brush.screen);
    const auto hit = world->raycast(platform::vec3(ray.origin), ray.direction);
    if (!hit || hit->target != &owner()) return;
    const platform::vec3 local = owner().inverse_transform_point(hit->point);
    // The result is true only when a vertex was removed. Removal renumbers the vertices, so uvs
    // and indices must then be uploaded too; otherwise new positions are enough.
    push_mesh(terrain.EditTerrain(local, strength, raising));
}

const platform::mesh* DynamicTerrainEditor::get_mesh() const {
    const auto* r = owner().get<platform::mesh_renderer>();
    return r ? r->get_mesh() : nullptr;
}

void DynamicTerrainEditor::push_mesh(bool rebuilt) {
    auto* r = owner().get<platform::mesh_renderer>();
    platform::mesh* m = r ? r->get_mesh() : nullptr;
    if (!m) return;
    if (rebuilt) {
        // Cleared first: the old indices may point past the new, shorter positions.
        m->clear();
        m->set_positions(terrain.vertices);
        m->set_uvs(terrain.uv);
        m->set_indices(terrain.triangles);
    } else {
        m->set_positions(terrain.vertices);  // in place: same count, same order
    }
    m->recalculate_normals();
    if (platform::mesh_collider* c = m_collider.get()) c->set_mesh(m->positions(), m->indices());
}
