/*
 * Adds up the drag of a lone finger into two angles and applies them to its own object, so the
 * child that carries the camera's pose swings round with it.
 */
#include "ship_editor/ship_build_cam.h"

#include <algorithm>

void ship_build_cam::on_create() {
    platform::object* t = owner().find_child("camera_target");
    if (!t) t = &owner_scene().create("camera_target", &owner());
    m_target = t;
    apply();
}

void ship_build_cam::ResetCamera() {
    x = 0.0f;
    y = 0.0f;
    apply();
}

void ship_build_cam::Step(const platform::input_state& in, float dt, bool gizmo_move) {
    if (gizmo_move) return;
    const platform::touch* one = nullptr;
    int down = 0;
    for (const platform::touch& t : in.touches()) {
        if (!t.active()) continue;
        ++down;
        one = &t;
    }
    if (down == 0) {
        // A finger refused below stays refused after sliding off the UI; turning is allowed again
        // only once every finger has lifted.
        one_finger_turn = true;
        return;
    }
    if (down != 1) return;
    if (in.claimed_by(one->finger) || (over_ui && over_ui(one->finger))) {
        one_finger_turn = false;
        return;
    }
    if (!one_finger_turn) return;
    // Screen y grows downward: dragging up (negative delta) looks from lower.
    x += one->delta.y * dt;
    y += one->delta.x * dt;
    // Clamped after the speed factor: the pitch shown never passes ±max_x.
    const float limit = speed_rotation > 0.0f ? max_x / speed_rotation : 0.0f;
    x = std::clamp(x, -limit, limit);
    apply();
}

void ship_build_cam::apply() {
    owner().set_local_rotation(platform::euler(x * speed_rotation, y * speed_rotation, 0.0f));
    if (platform::object* t = m_target.get()) {
        t->set_local_position({0.0f, height, -distance});
        // The look direction runs from the target to a point beside and below the pivot: by
        // default from (0, 7, -22) to the origin, so (0, -7, 22).
        t->set_local_rotation(
            platform::look_rotation(platform::normalized({aim_side, -height - aim_drop, distance})));
    }
}
