#pragma once
// The ship editor's orbit camera: one finger turns it round the ship being
// built. It sits on the pivot at the building spot; its child
// "camera_target" is what the camera rig follows while the editor is open.
// A finger that began over the UI or on a handle never turns it, and the
// pitch stays within ±max_x degrees whatever the speed factor, so the view
// never turns over the top. Main thread only.

#include <functional>

#include "platform/input.h"
#include "platform/scene.h"

class ship_build_cam final : public platform::component {
public:
    float max_x = 80.0f;  // degrees of pitch either way
    float speed_rotation = 6.0f;
    float input_sensetivity = 1.0f;  // carried, not used
    float touch_sensetivity = 1.0f;  // carried, not used
    float cam_move_speed = 0.0f;     // carried, not used
    float distance = 22.0f;          // of the camera target behind the pivot
    float height = 7.0f;             // ... and above it, looking down at it
    float aim_drop = 0.0f;           // looks this far below the pivot: the ship shows higher up
    float aim_side = 0.0f;           // ... and this far to its right: the ship shows further left
    float x = 0.0f, y = 0.0f;        // accumulated angles, before speed_rotation
    bool one_finger_turn = true;
    std::function<bool(int finger)> over_ui;

    void on_create() override;
    void ResetCamera();
    // One frame: with exactly one finger down (not over the UI, not claimed
    // by a handle) the camera turns by its movement × dt; nothing while a
    // handle is dragged.
    void Step(const platform::input_state& in, float dt, bool gizmo_move);
    // The pitch and yaw shown, in degrees.
    float pitch() const { return x * speed_rotation; }
    float yaw() const { return y * speed_rotation; }
    platform::object* camera_target() const { return m_target.get(); }

private:
    void apply();
    platform::weak<platform::object> m_target;
};
