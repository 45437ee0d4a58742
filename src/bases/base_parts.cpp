/*
 * Builds the templates from which bases and their blocks are made. register_base_templates creates
 * the meshes and materials once and hands them to closures, which fill a new object whenever a
 * template is used. A block gets its body, collider, info and hidden anchors; a base gets an
 * inactive blocks child and a terminal, whose base_point passes an interaction up to the
 * base_object above it.
 */
#include "bases/base_parts.h"

#include <map>

#include "bases/base_object.h"
#include "bases/block_meshes.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "universe/shape_builder.h"

namespace {

// Shared materials: the editor swaps them for its preview and deletion
// looks and puts the very same one back.
void add_renderer(platform::object& o, platform::mesh* mesh, platform::material* m) {
    // Without shaders the materials are null, so objects get no renderer but keep their colliders
    // and components.
    if (!mesh || !m) return;
    auto& r = o.add<platform::mesh_renderer>();
    r.set_shared_mesh(mesh);
    r.set_shared_material(m);
}

std::shared_ptr<platform::material> material_of(const platform::shader* sh) {
    return sh ? std::make_shared<platform::material>(*sh) : nullptr;
}

platform::quat turn_about_up(float degrees) {
    return glm::angleAxis(glm::radians(degrees), platform::k_up);
}

// The terminal: a post with a lit screen, facing the base's front.
std::unique_ptr<platform::mesh> terminal_mesh() {
    // The front is +z: the head ends at z 0.06 and the screen lies on that face, from 0.06 to
    // 0.08.
    shape_builder b;
    b.box({-0.3f, 0.0f, -0.2f}, {0.3f, 0.08f, 0.2f}, {0.2f, 0.2f, 0.23f});
    b.box({-0.09f, 0.08f, -0.09f}, {0.09f, 1.1f, 0.09f}, {0.32f, 0.34f, 0.38f});
    b.box({-0.35f, 1.05f, -0.08f}, {0.35f, 1.55f, 0.06f}, {0.25f, 0.27f, 0.3f});
    b.box({-0.3f, 1.1f, 0.06f}, {0.3f, 1.5f, 0.08f}, {0.4f, 0.85f, 1.0f});
    b.box({-0.05f, 1.55f, -0.05f}, {0.05f, 1.9f, 0.05f}, {0.9f, 0.6f, 0.15f});
    return b.build();
}

}  // namespace

std::string block_template_name(BaseBlockType t) {
    return std::string("base_block/") + std::string(save_enum_name(t));
}

void base_point::Interact() {
    if (base_object* b = owner().get_in_parent<base_object>()) b->OpenTerminal();
}

std::vector<anhor_point*> anchors_under(const platform::object& root) {
    return root.get_all_in_children<anhor_point>(true);
}

void register_base_templates(platform::scene& s, const base_block_data& data,
                             const platform::shader_registry* shaders) {
    const auto lit = material_of(shaders ? shaders->find("Velmora/Lit") : nullptr);
    const auto glow = material_of(shaders ? shaders->find("Velmora/Unlit") : nullptr);
    auto marker = std::shared_ptr<platform::mesh>(anchor_mesh(data.anchor_radius));
    for (const base_block_template& t : data.blocks) {
        auto mesh = std::shared_ptr<platform::mesh>(block_mesh(t.block_type));
        // The closure keeps this pointer into data.blocks, so that vector must not be resized or
        // freed while the templates are in use.
        const base_block_template* info = &t;
        const float radius = data.anchor_radius;
        // Renderers are handed raw pointers; the shared pointers captured here keep the meshes and
        // materials alive.
        s.register_template(block_template_name(t.block_type),
                            [info, mesh, marker, radius, lit, glow](platform::object& o) {
                                platform::scene& sc = o.owner_scene();
                                o.set_layer(k_layer_base);
                                add_renderer(o, mesh.get(), lit.get());
                                o.add<platform::box_collider>(info->collider_size, info->collider_center);
                                auto& bi = o.add<base_block_info>();
                                bi.block_type = info->block_type;
                                bi.info = info;
                                for (std::size_t i = 0; i < info->anchors.size(); ++i) {
                                    const block_anchor& a = info->anchors[i];
                                    platform::object& an = sc.create(platform::cat("anchor_", i), &o);
                                    an.set_layer(k_layer_base);
                                    an.set_local_position(a.pos);
                                    an.set_local_rotation(turn_about_up(a.turn));
                                    // A trigger reports overlaps without blocking movement, so
                                    // anchors do not act as solid bodies.
                                    an.add<platform::sphere_collider>(radius).set_trigger(true);
                                    an.add<anhor_point>();
                                    add_renderer(an, marker.get(), glow.get());
                                    an.set_active(false);  // until the editor shows this base's anchors
                                }
                            });
    }
    auto terminal = std::shared_ptr<platform::mesh>(terminal_mesh());
    s.register_template(k_base_template, [terminal, lit](platform::object& o) {
        platform::scene& sc = o.owner_scene();
        // Starts inactive to match is_paint being false at first. base_object::Init finds this
        // child by its name, so the two must agree.
        sc.create(k_base_blocks, &o).set_active(false);  // until the viewer comes into range
        platform::object& t = sc.create(k_base_terminal, &o);
        t.set_layer(k_layer_base);
        add_renderer(t, terminal.get(), lit.get());
        // The box is 1.9 high and centred at 0.95, so it runs from the ground to the top of the
        // mesh at 1.9.
        t.add<platform::box_collider>(platform::vec3(0.7f, 1.9f, 0.4f), platform::vec3(0.0f, 0.95f, 0.0f));
        t.add<base_point>();
        o.add<base_object>();
    });
}
