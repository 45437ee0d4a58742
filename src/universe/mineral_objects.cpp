#include "universe/mineral_objects.h"

#include <algorithm>
#include <cmath>

#include "items/inventory.h"
#include "platform/log.h"

using platform::vec3;
using platform::vec4;

void mineral::Init(inventory* gains, std::int32_t c) {
    inv = gains;
    count = c;
    health.trs = &owner();
    health.cur_heath = health.all_health;
}

bool mineral::CanWork() const {
    if (!is_himical && !is_radiation) return true;
    // Either module lets the tool work both kinds.
    return inv && (inv->GetPlayerTech(PlayerTechType::himical_module) ||
                   inv->GetPlayerTech(PlayerTechType::radiation_module));
}

Health mineral::AddDamage(std::int32_t d) {
    if (dead || !CanWork()) return health;
    health.cur_heath -= d;
    if (health.cur_heath > 0) return health;
    if (!inv || !inv->AddRawMaterialToInventory(raw_material, count)) {
        // Nowhere to put it: the mineral stays, a hair from breaking.
        health.cur_heath = 1;
        return health;
    }
    health.cur_heath = 0;
    dead = true;
    Health last = health;
    for (auto& fn : on_broken)
        if (fn) fn(*this);
    // The group is looked up first: a destroyed object has no parent any more.
    mineral_empty_cheker* group =
        owner().parent() ? owner().parent()->get_in_parent<mineral_empty_cheker>() : nullptr;
    owner_scene().destroy(owner());
    if (group) group->Check();
    return last;
}

void mineral_empty_cheker::Check() {
    start_routine(check());
}

platform::routine mineral_empty_cheker::check() {
    co_await platform::wait_seconds{0.1f};
    if (owner().children().empty()) owner_scene().destroy(owner());
}

namespace {

vec4 rgb(std::uint32_t c) {
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f,
            1.0f};
}

// A crystal whose foot is at `foot`, `size` wide and tall (local +Z up); or,
// with `rock`, the rounded stone it grows from, centred there.
void crystal(platform::object& parent, const platform::shader* lit, const vec4& color, const vec3& foot,
             const vec3& size, const platform::quat& tilt, bool rock = false) {
    platform::object& o = parent.owner_scene().create("crystal", &parent);
    o.set_local_position(foot);
    o.set_local_rotation(tilt);
    o.set_local_scale(size);
    if (!lit) return;
    auto& r = o.add<platform::mesh_renderer>();
    r.set_mesh(rock ? platform::mesh::make_rounded_cube(1.0f, 0.6f, 3) : platform::mesh::make_crystal(6));
    auto m = std::make_unique<platform::material>(*lit);
    m->set_color("_Color", color);
    r.set_material(std::move(m));
}

}  // namespace

mineral& make_mineral(platform::object& parent, RawMaterialType type, std::int32_t count, inventory* gains,
                      const item_catalogue* catalogue, const platform::shader_registry* shaders) {
    platform::scene& s = parent.owner_scene();
    platform::object& o = s.create("mineral", &parent);
    o.set_layer(k_layer_scannable);
    const item_icon* icon =
        catalogue ? catalogue->icon({item_kind::raw_material, std::int32_t(type)}) : nullptr;
    const vec4 main = icon ? rgb(icon->color) : vec4(0.6f, 0.6f, 0.65f, 1.0f);
    const vec4 accent = icon ? rgb(icon->accent) : vec4(0.9f);
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    // Local +Z is up out of the ground.
    // A rounded stone with a cluster of bevelled crystals: a big one of the
    // material's colour, two leaning smaller ones and one of its accent.
    const vec4 rock(0.34f, 0.32f, 0.3f, 1.0f);
    crystal(o, lit, rock, {0.0f, 0.0f, 0.12f}, {0.95f, 0.85f, 0.38f},
            platform::angle_axis(20.0f, platform::k_forward), true);
    crystal(o, lit, main, {0.0f, 0.0f, 0.1f}, {0.36f, 0.36f, 1.0f},
            platform::angle_axis(8.0f, platform::k_right) * platform::angle_axis(15.0f, platform::k_forward));
    crystal(o, lit, main, {0.24f, 0.08f, 0.12f}, {0.24f, 0.24f, 0.62f},
            platform::angle_axis(-32.0f, {0.3f, 1.0f, 0.0f}));
    crystal(o, lit, main, {0.05f, 0.26f, 0.12f}, {0.2f, 0.2f, 0.5f},
            platform::angle_axis(30.0f, {1.0f, 0.2f, 0.0f}));
    crystal(o, lit, accent, {-0.24f, -0.12f, 0.12f}, {0.22f, 0.22f, 0.55f},
            platform::angle_axis(28.0f, {1.0f, -0.4f, 0.0f}));
    o.add<platform::box_collider>(vec3(0.9f, 0.8f, 1.1f), vec3(0.0f, 0.0f, 0.5f));
    auto& m = o.add<mineral>();
    m.raw_material = type;
    m.ico = item_ref{item_kind::raw_material, std::int32_t(type)};
    m.ico_color = main;
    m.Init(gains, count);
    return m;
}

platform::object& make_mineral_group(platform::object& parent, const mineral_template& t, std::int32_t count,
                                     inventory* gains, const item_catalogue* catalogue,
                                     const platform::shader_registry* shaders) {
    platform::object& group = parent.owner_scene().create(t.id, &parent);
    group.add<mineral_empty_cheker>();
    const int n = std::max(t.group, 1);
    for (int i = 0; i < n; ++i) {
        mineral& m = make_mineral(group, t.raw_material, count, gains, catalogue, shaders);
        m.is_himical = t.is_himical;
        m.is_radiation = t.is_radiation;
        m.can_scan = t.can_scan;
        m.atmospheres = t.atmospheres;
        // Rocks in a loose ring round the group's centre, a little apart.
        if (n > 1) {
            const float a = 6.2831853f * float(i) / float(n);
            m.owner().set_local_position(vec3(std::cos(a), std::sin(a), 0.0f) * 0.75f);
            m.owner().set_local_rotation(platform::angle_axis(57.0f * float(i), platform::k_forward));
        }
    }
    return group;
}
