#pragma once
// The scene's camera rig: follows a target transform, either every frame
// (after everything moved, in on_late) or every physics step. Locked, it
// takes the target's rotation as it is; unlocked it turns toward it by
// `rotation_speed` × frame time. The main camera is on the rig or a child.

#include "platform/math.h"
#include "platform/scene.h"

class camera_mover final : public platform::component {
public:
    float rotation_speed = 10.0f;

    void SetTarget(platform::object* target, bool locked, bool fixed_update);
    platform::object* target() const { return m_target.get(); }
    bool locked() const { return m_locked; }

    void on_fixed(float dt) override;
    void on_late(float dt) override;
    // Moves to the target now (after a teleport).
    void Snap();

private:
    void follow(float dt);
    platform::weak<platform::object> m_target;
    bool m_locked = true;
    bool m_fixed = false;
};
