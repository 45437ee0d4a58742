/*
 * Puts its object on a weakly held target through one shared follow step, which the m_fixed flag
 * ties to either the physics step or the late update, so the rig is never moved by both.
 */
#include "player/camera_mover.h"

void camera_mover::SetTarget(platform::object* target, bool locked, bool fixed_update) {
    m_target = target;
    m_locked = locked;
    m_fixed = fixed_update;
}

void camera_mover::Snap() {
    if (platform::object* t = m_target.get()) owner().set_position_and_rotation(t->position(), t->rotation());
}

void camera_mover::follow(float dt) {
    platform::object* t = m_target.get();
    if (!t) return;
    const platform::quat r =
        m_locked ? t->rotation() : platform::slerp(owner().rotation(), t->rotation(), rotation_speed * dt);
    owner().set_position_and_rotation(t->position(), r);
}

void camera_mover::on_fixed(float dt) {
    if (m_fixed) follow(dt);
}

void camera_mover::on_late(float dt) {
    if (!m_fixed) follow(dt);
}
