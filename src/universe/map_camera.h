#pragma once
// The star map's camera: looks down on the flat map and pans with one
// finger (on desktop the mouse's button is a finger, see input.h). It never
// turns and never changes height; zoom narrows or widens the view angle
// (mouse wheel, two-finger pinch) so the height rule holds. Everything on
// the map lies in one plane facing the camera, so even a very wide angle
// only scales the map, it does not distort it. The target
// position is not clamped, only the camera is: after dragging past an edge
// the camera waits at the edge until the drag is undone.

#include "platform/input.h"
#include "platform/math.h"
#include "platform/scene.h"

class map_camera final : public platform::component {
public:
    float move_speed = 10.0f;
    float sens = 1.0f;  // touch
    // Kept for the scene's value; the desktop mouse pans as a finger, with `sens`.
    float pc_sens = 1.0f;
    float min_length = 10.0f;
    float max_length = 10.0f;
    // Zoom as a vertical view angle, degrees. Steps scale the visible
    // extent, tan(fov / 2), so each notch or pinch feels the same at any zoom.
    float min_fov = 20.0f;
    float max_fov = 156.0f;
    float zoom_step = 1.15f;  // extent factor per wheel notch

    const platform::input_state* input = nullptr;

    // State.
    platform::vec3 target_pos{0.0f};
    platform::vec3 touch_delta{0.0f};
    platform::vec3 target_vector{0.0f};

    void SetMaxMin(float min, float max);
    // Puts the camera over p (its height unchanged) and makes that the target.
    void MoveToSystem(const platform::vec3& p);

    void on_create() override;
    void on_update(float dt) override;

private:
    // Multiplies the visible extent by `factor` (> 1 zooms out).
    void Zoom(float factor);
    float m_pinch = 0.0f;  // finger distance of the last frame; 0 without a pinch
};
