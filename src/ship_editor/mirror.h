#pragma once
// The mirrored twin of a part: a true reflection of the part across the
// ship's plane through its origin whose normal is `mirror_axies` (ship
// space, not world space). The reflected transform H·M is written back as a
// proper rotation and a scale whose component along the mirror axis is
// negated (the twin of an already flipped part is unflipped again), so a
// rebuilt ship shows exactly the reflection. For an unrotated part across x
// the twin of (2, 0, 1) stands at (-2, 0, 1) with scale x of -1.

#include "ship_editor/part_pose.h"

// `mirror_axies`: (1, 0, 0), (0, 1, 0) or (0, 0, 1); any other unit vector
// reflects across its plane and negates the scale along its largest
// component. A zero vector gives the pose back unchanged.
part_pose MirrorPose(const part_pose& p, const platform::vec3& mirror_axies);
