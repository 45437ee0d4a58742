/*
 * The manager's frame update drives the field: it drops broken rocks from the list, moves strays
 * ahead of the rig and starts the routine that refills the pool. The list holds weak references,
 * since a rock destroys its own object once its material is taken. Visibility comes from one test
 * against system_objects, run when a rock is made or moved and over the whole pool in SetCanDraw,
 * so Init has to come before SetCanDraw at a system entry.
 */
#include "universe/asteroid_field.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/physics.h"

using platform::object;
using platform::vec3;

// Measured from the surface, with the limit itself outside: with surface 300 and size 200 a rock
// 499 from the centre is near, one at 500 is not. Objects already gone are skipped.
bool IsNearSystemObject(const vec3& p, const std::vector<SystemObject>& objects) {
    for (const SystemObject& s : objects) {
        const object* o = s.obj.get();
        if (o && glm::distance(p, o->position()) - s.surface < s.size) return true;
    }
    return false;
}

// Turning keeps the length, so with max_distanse 1000 the rock lands 400 from the rig, well inside
// the limit on_update tests, and is not moved again at once.
vec3 RenewPos(const rig_frame& rig, float max_distanse, platform::xorshift_random& rnd) {
    const float a1 = rnd.range(-45.0f, 45.0f);
    const float a2 = rnd.range(-45.0f, 45.0f);
    const vec3 ahead = rig.forward * (0.4f * max_distanse);
    const vec3 turned = platform::angle_axis(a2, rig.right) * (platform::angle_axis(a1, rig.up) * ahead);
    return rig.position + turned;
}

// --- asteroid ------------------------------------------------------------------------

void asteroid::on_create() {
    platform::xorshift_random& rnd = platform::global_random();
    // A point inside the ball may lie at its very centre: no direction to
    // turn about, so such a rock turns about its own up axis.
    const vec3 a = rnd.inside_unit_sphere();
    axis = glm::length(a) > 1e-4f ? glm::normalize(a) : platform::k_up;
    // The template's value is read as the upper bound and then overwritten with the draw.
    rotate_speed = rnd.range(0.0f, rotate_speed);
    health.trs = &owner();
    health.cur_heath = health.all_health;
}

void asteroid::on_update(float /*dt*/) {
    object& o = owner();
    // Multiplying on the right turns about the rock's own axis; normalising stops rounding errors
    // from building up over many frames.
    o.set_local_rotation(glm::normalize(o.local_rotation() * platform::angle_axis(rotate_speed, axis)));
}

Health asteroid::AddDamage(std::int32_t d) {
    if (dead) return health;
    health.cur_heath -= d;
    if (health.cur_heath > 0) return health;
    // The material is offered before the rock is destroyed. An unset callback counts as a refusal,
    // and the next hit offers it again.
    if (!gains || !gains(raw_material, count)) {
        // Nowhere to put it: the rock stays, a hair from breaking.
        health.cur_heath = 1;
        return health;
    }
    health.cur_heath = 0;
    // Set before destroy, so a further hit on the same rock returns at the top and cannot pay out
    // twice.
    dead = true;
    owner_scene().destroy(owner());
    return health;
}

void asteroid::SetTrigger(bool b) {
    for (platform::collider* c : owner().get_all_in_children<platform::collider>(true))
        if (c->is_trigger() != b) c->set_trigger(b);
}

// --- manager -------------------------------------------------------------------------

void asteroid_manager::Init(const std::vector<PlanetData>& planets, object* station) {
    system_objects.clear();
    auto radius = [this](object& o) { return clear_radius ? clear_radius(o) : 0.0f; };
    if (station) system_objects.push_back({station, radius(*station), 0.0f});
    for (const PlanetData& p : planets)
        if (object* o = p.planet_obj.get()) system_objects.push_back({o, radius(*o), p.surface_heigh});
}

void asteroid_manager::SetCanDraw(bool c) {
    can_draw = c;
    if (!c) m_creation.stop();
    for (const auto& w : cur_asteroids)
        if (asteroid* a = w.get())
            a->owner().set_active(c && !IsNearSystemObject(a->owner().position(), system_objects));
}

void asteroid_manager::SetToTriggers(bool b) {
    // Kept for rocks made later: create_one reads it.
    m_triggers = b;
    for (const auto& w : cur_asteroids)
        if (asteroid* a = w.get()) a->SetTrigger(b);
}

rig_frame asteroid_manager::frame() const {
    const object* rig = camera_rig.get();
    if (!rig) return {};
    return {rig->position(), rig->forward(), rig->up(), rig->right()};
}

void asteroid_manager::apply_system_objects(asteroid& a) const {
    a.owner().set_active(can_draw && !IsNearSystemObject(a.owner().position(), system_objects));
}

void asteroid_manager::place_ahead(asteroid& a) {
    a.owner().set_position(RenewPos(frame(), max_distanse, platform::global_random()));
    apply_system_objects(a);
}

void asteroid_manager::on_update(float /*dt*/) {
    if (!can_draw) return;
    const object* rig = camera_rig.get();
    if (!rig) return;
    const vec3 at = rig->position();
    // Must come before the loop, which dereferences every entry unchecked; the shorter list also
    // lets the pool refill.
    std::erase_if(cur_asteroids, [](const platform::weak<asteroid>& w) { return !w; });
    for (const auto& w : cur_asteroids) {
        asteroid& a = *w.get();
        if (glm::distance(a.owner().position(), at) > max_distanse) place_ahead(a);
    }
    if (std::ssize(cur_asteroids) < max_asteroids && !templates.empty() && !m_creation.running())
        m_creation = start_routine(create_asteroids());
}

platform::routine asteroid_manager::create_asteroids() {
    while (std::ssize(cur_asteroids) < max_asteroids && can_draw) {
        create_one();
        co_await platform::next_frame{};
    }
}

void asteroid_manager::create_one() {
    platform::xorshift_random& rnd = platform::global_random();
    // Anywhere in the ball round the rig, not just ahead, so a new field surrounds the viewer from
    // the start.
    const vec3 at = frame().position + rnd.inside_unit_sphere() * max_distanse;
    const int t = rnd.range(0, static_cast<int>(templates.size()));
    const platform::quat rot = rnd.rotation();
    object& o = owner_scene().instantiate(templates[static_cast<size_t>(t)], &owner());
    o.set_position_and_rotation(at, rot);
    asteroid* a = o.get<asteroid>();
    if (!a) {
        // A template without its component cannot be mined or kept: drop it.
        platform::log_error(platform::cat("asteroid template '", templates[static_cast<size_t>(t)],
                                          "' has no asteroid component"));
        owner_scene().destroy(o);
        templates.erase(templates.begin() + t);
        return;
    }
    a->count = rnd.range(1, 10);
    a->gains = gains;
    if (m_triggers) a->SetTrigger(true);
    cur_asteroids.emplace_back(a);
    apply_system_objects(*a);
}
