#pragma once
// The part manipulator's snapping: positions to a half-unit grid of the
// ship's own frame, turns in 5-degree steps.

#include "platform/math.h"

// round(2c) / 2 with halves to even: 0.25 -> 0, 0.75 -> 1, -0.25 -> -0.
float SnapHalf(float c);
platform::vec3 SnapHalf(const platform::vec3& v);

// Small turning drags add up until they reach 5 degrees either way, then
// turn by exactly 5 and start again. Step takes a drag worth `d` (the
// accumulator gains d / 2) and returns the turn to make: +5, -5 or 0.
struct turn_snap {
    static constexpr float k_step_degrees = 5.0f;
    float temp_rot_angle = 0.0f;
    float Step(float d);
};
