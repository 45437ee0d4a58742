#pragma once
// A part's pose relative to the ship it belongs to: what a SpaceshipBlock
// stores. Mirroring and snapping work on it in the ship's own frame, so
// neither depends on how the ship stands in the world or on the floating
// origin.

#include "platform/math.h"

struct part_pose {
    platform::vec3 position{0.0f};
    platform::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    platform::vec3 scale{1.0f};

    platform::mat4 matrix() const;
};
