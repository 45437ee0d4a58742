#include "player/character_motor.h"

#include <algorithm>
#include <cmath>

using platform::vec3;

void character_motor::on_create() {
    m_body = owner().get<platform::rigid_body>();
    m_capsule = owner().get<platform::capsule_collider>();
    if (auto* b = m_body.get()) {
        b->set_use_gravity(false);
        b->set_freeze_rotation(true, true, true);
        b->set_can_sleep(false);
    }
}

vec3 character_motor::up() const {
    const platform::object* src = gravity_source.get();
    if (!src && !has_gravity_center) return platform::k_up;
    const vec3 u = platform::normalized(owner().position() - (src ? src->position() : gravity_center));
    return u == vec3(0.0f) ? platform::k_up : u;
}

vec3 character_motor::momentum() const {
    auto* b = m_body.get();
    return b ? b->velocity() : vec3(0.0f);
}

void character_motor::set_momentum(const vec3& v) {
    if (auto* b = m_body.get()) b->set_velocity(v);
}

void character_motor::probe_ground(const vec3& up) {
    m_grounded = false;
    m_ground_normal = up;
    auto* world = platform::physics_world::of(owner_scene());
    auto* cap = m_capsule.get();
    if (!world || !cap) return;
    const float scale = std::max(std::fabs(owner().lossy_scale().y), 1e-4f);
    const vec3 centre = owner().transform_point(cap->center());
    const float half = cap->height() * 0.5f * scale;
    // Cast from a little below the centre so the ray starts inside the
    // capsule, never inside the ground.
    const auto hit =
        world->raycast(centre, -up, half + ground_probe, ground_mask, platform::trigger_policy::ignore);
    if (!hit || hit->body == m_body.get()) return;
    m_ground_normal = hit->normal;
    m_grounded = platform::angle(hit->normal, up) <= slope_limit;
}

vec3 character_motor::solve_velocity(const vec3& velocity, const vec3& up, float dt) {
    m_since_jump += dt;
    // A fresh press is remembered for a moment so a tap just before landing counts.
    if (jump && !m_jump_was_down) m_jump_request = jump_buffer;
    m_jump_was_down = jump;
    if (m_jump_request >= 0.0f) m_jump_request -= dt;

    float vertical = glm::dot(velocity, up);
    vec3 horizontal = velocity - up * vertical;

    // Walking velocity along the ground (or the tangent plane in the air).
    vec3 wish = platform::project_on_plane(move_direction, up);
    const float amount = std::min(glm::length(move_direction), 1.0f);
    wish = platform::normalized(wish) * (amount * move_speed);
    const float accel = acceleration * (m_grounded ? 1.0f : air_control) * dt;
    horizontal = platform::move_towards(horizontal, wish, accel);

    if (m_grounded && gravity > 0.0f && m_since_jump > 0.1f) {
        // Standing: no fall speed builds up, and walking follows the slope so
        // the capsule neither hops down hills nor pushes into them.
        vertical = std::min(vertical, 0.0f);
        const vec3 along = platform::project_on_plane(horizontal, m_ground_normal);
        const float len = glm::length(along);
        if (len > 1e-4f) {
            const vec3 slope = along * (glm::length(horizontal) / len);
            vertical += glm::dot(slope, up);
            horizontal = slope - up * glm::dot(slope, up);
        }
        if (m_jump_request >= 0.0f) {
            vertical = jump_speed;
            m_jump_request = -1.0f;
            m_since_jump = 0.0f;
            ++m_jumps;
            return horizontal + up * vertical;
        }
        // Keeps the feet pressed to the ground, into it rather than toward
        // the centre: a push along gravity on a slope leaves a share along
        // the slope that friction does not quite hold, and a character at
        // rest would creep downhill.
        return horizontal + up * vertical - m_ground_normal * (gravity * dt);
    } else {
        vertical -= gravity * dt;
        if (vertical_drag > 0.0f) vertical *= std::max(0.0f, 1.0f - vertical_drag * dt);
    }
    return horizontal + up * vertical;
}

void character_motor::on_fixed(float dt) {
    auto* b = m_body.get();
    if (!b) return;
    const vec3 u = up();
    // Stand upright: tilt the current rotation so its up axis follows u.
    const platform::quat rot = owner().rotation();
    const platform::quat tilt = platform::from_to_rotation(rot * platform::k_up, u);
    owner().set_rotation(platform::normalized(tilt * rot));
    if (b->is_kinematic()) return;
    probe_ground(u);
    b->set_velocity(solve_velocity(b->velocity(), u, dt));
}
