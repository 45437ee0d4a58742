/*
 * Builds the small pickups found on planets and handles the player taking them.
 * make_resource_object assembles the visible pieces, a collider and a recourse_object that holds
 * the reward; Interact later hands that reward to the inventory or the currency service. The
 * object is removed only once the receiver has accepted it.
 */
#include "universe/resource_objects.h"

#include "items/inventory.h"

using platform::vec3;
using platform::vec4;

void recourse_object::Interact() {
    bool taken = false;
    switch (obj_type) {
        case ResourseObjectType::raw:
        case ResourseObjectType::gas_flower:
            // Gas flowers pay out in raw material too, through the same raw_type and count. A
            // missing inventory counts as a refusal.
            taken = inv && inv->AddRawMaterialToInventory(raw_type, count);
            break;
        case ResourseObjectType::data:
            taken = money && money->AddDatas(count);
            break;
    }
    if (!taken) return;  // it stays for later
    ++gathered;
    // The burst needs the owner's position, so it comes before the destroy. Destroying the owner
    // has to stay last, as this component belongs to it.
    if (effect) platform::make_burst_effect(owner_scene(), owner().position(), ico_color, 30);
    owner_scene().destroy(owner());
}

namespace {

void piece(platform::object& parent, const platform::shader* sh, const vec4& color, const vec3& at,
           const vec3& size, bool ball) {
    platform::object& o = parent.owner_scene().create("piece", &parent);
    o.set_local_position(at);
    o.set_local_scale(size);
    // Without a shader the piece keeps its place and size but draws nothing.
    if (!sh) return;
    auto& r = o.add<platform::mesh_renderer>();
    // Both meshes measure 1 across, the sphere through its radius of 0.5, so `size` is the full
    // extent of either shape.
    r.set_mesh(ball ? platform::mesh::make_uv_sphere(0.5f, 16, 10) : platform::mesh::make_cube(1.0f));
    auto m = std::make_unique<platform::material>(*sh);
    m->set_color("_Color", color);
    r.set_material(std::move(m));
}

}  // namespace

recourse_object& make_resource_object(platform::object& parent, ResourseObjectType kind, RawMaterialType raw,
                                      std::int32_t count, inventory* gains, currency_service* money,
                                      const item_catalogue* catalogue,
                                      const platform::shader_registry* shaders) {
    platform::scene& s = parent.owner_scene();
    platform::object& o = s.create("resource", &parent);
    o.set_layer(k_layer_scannable);
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    const platform::shader* glow = shaders ? shaders->find("Velmora/Unlit") : nullptr;
    vec4 color(0.3f, 0.9f, 1.0f, 1.0f);
    // The icon colour is unpacked as red, green and blue bytes from the top down: 0xff8000 gives
    // 1.0, about 0.5 and 0. Only the raw kind keeps this colour, as the other two cases set their
    // own.
    if (const item_icon* icon =
            catalogue ? catalogue->icon({item_kind::raw_material, std::int32_t(raw)}) : nullptr)
        color = {float((icon->color >> 16) & 0xff) / 255.0f, float((icon->color >> 8) & 0xff) / 255.0f,
                 float(icon->color & 0xff) / 255.0f, 1.0f};
    // Local +Z is up out of the ground.
    switch (kind) {
        case ResourseObjectType::raw:
            // The rock is 0.25 high and centred at 0.1, so its base lies 0.025 below the ground
            // and leaves no gap.
            piece(o, lit, {0.35f, 0.3f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.1f}, {0.6f, 0.5f, 0.25f}, false);
            piece(o, lit, color, {0.1f, 0.05f, 0.25f}, vec3(0.3f), true);
            piece(o, lit, color, {-0.15f, -0.1f, 0.2f}, vec3(0.22f), true);
            break;
        case ResourseObjectType::data:
            color = {0.3f, 0.9f, 1.0f, 1.0f};
            piece(o, lit, {0.2f, 0.22f, 0.26f, 1.0f}, {0.0f, 0.0f, 0.15f}, {0.4f, 0.4f, 0.3f}, false);
            // The cube spans z 0.34 to 0.56 and hovers just above its base, which ends at 0.3.
            piece(o, glow, color, {0.0f, 0.0f, 0.45f}, {0.22f, 0.22f, 0.22f}, false);
            break;
        case ResourseObjectType::gas_flower:
            color = {0.85f, 0.45f, 1.0f, 1.0f};
            piece(o, lit, {0.25f, 0.55f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.35f}, {0.06f, 0.06f, 0.7f}, false);
            // The ball starts at 0.625, below the stem's end at 0.7, so the two stay joined.
            piece(o, glow, color, {0.0f, 0.0f, 0.8f}, vec3(0.35f), true);
            break;
    }
    // One box serves the three kinds. It reaches from z 0 to 1, enough for the flower, the
    // tallest, which ends at 0.975.
    o.add<platform::box_collider>(vec3(0.6f, 0.6f, 1.0f), vec3(0.0f, 0.0f, 0.5f));
    auto& r = o.add<recourse_object>();
    // Both receivers are borrowed pointers and may be null; the object is then built as usual, but
    // Interact leaves it in place.
    r.inv = gains;
    r.money = money;
    r.obj_type = kind;
    r.raw_type = raw;
    r.count = count;
    r.ico_color = color;
    if (kind != ResourseObjectType::data) r.ico = item_ref{item_kind::raw_material, std::int32_t(raw)};
    return r;
}
