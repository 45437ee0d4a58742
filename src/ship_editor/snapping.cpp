#include "ship_editor/snapping.h"

#include <cmath>

float SnapHalf(float c) {
    // nearbyint rounds in the default mode, to nearest with ties to even.
    return std::nearbyint(2.0f * c) / 2.0f;
}

platform::vec3 SnapHalf(const platform::vec3& v) {
    return {SnapHalf(v.x), SnapHalf(v.y), SnapHalf(v.z)};
}

float turn_snap::Step(float d) {
    temp_rot_angle += d * 0.5f;
    if (temp_rot_angle >= k_step_degrees) {
        temp_rot_angle = 0.0f;
        return k_step_degrees;
    }
    if (temp_rot_angle <= -k_step_degrees) {
        temp_rot_angle = 0.0f;
        return -k_step_degrees;
    }
    return 0.0f;
}
