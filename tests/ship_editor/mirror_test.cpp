// The mirrored twin against a reflection-matrix oracle: H·M must equal the
// twin's own transform for any part pose and mirror axis.
#include "ship_editor/mirror.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using platform::quat;
using platform::vec3;

// Builds I - 2nnᵀ, which is a reflection only for a unit n. For the x axis it is diag(-1, 1, 1).
// The fourth column stays plain, so the mirror plane runs through the origin.
platform::mat4 reflection(const vec3& n) {
    const glm::mat3 h = glm::mat3(1.0f) - 2.0f * glm::outerProduct(n, n);
    return platform::mat4(h);
}

// Compares element by element, column first as glm stores them, so a failure names the entry that
// is off.
void expect_near(const platform::mat4& a, const platform::mat4& b, const char* what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

TEST(Mirror, UnrotatedPartAcrossXStandsOppositeWithScaleXNegated) {
    const part_pose twin = MirrorPose({vec3(2.0f, 0.0f, 1.0f), platform::identity_rotation(), vec3(1.0f)},
                                      vec3(1.0f, 0.0f, 0.0f));
    // Exactly the numbers the record stores: no rounding on the plain case.
    EXPECT_EQ(twin.position, vec3(-2.0f, 0.0f, 1.0f));
    EXPECT_EQ(twin.scale, vec3(-1.0f, 1.0f, 1.0f));
    EXPECT_EQ(twin.rotation, platform::identity_rotation());
}

TEST(Mirror, EveryPoseAndAxisIsTheReflectionOfThePart) {
    struct pose_case {
        const char* what;
        vec3 pos;
        vec3 euler;
        vec3 scale;
        vec3 axis;
    };
    // The flipped row starts with a negative scale, so mirroring has to cope with a part that is
    // already a mirror image. The slanted axis is normalised because the reflection needs unit
    // length.
    const pose_case cases[] = {
        {"turned about y, across x", {2, 0.5f, 1}, {0, 30, 0}, {1, 1, 1}, {1, 0, 0}},
        {"turned about x, across x", {1.5f, 2, -1}, {40, 0, 0}, {1, 1, 1}, {1, 0, 0}},
        {"turned about all axes, across x", {3, 1, 2}, {20, -35, 70}, {1, 1, 1}, {1, 0, 0}},
        {"turned and already flipped, across x", {3, 1, 2}, {10, 50, -20}, {-1, 1, 1}, {1, 0, 0}},
        {"scaled unevenly, across y", {1, 2, 3}, {15, 25, 35}, {2, 0.5f, 1.5f}, {0, 1, 0}},
        {"turned, across z", {-1, 0, 4}, {0, 90, 45}, {1, 1, 1}, {0, 0, 1}},
        {"slanted plane", {2, 1, 0}, {5, 10, 15}, {1, 1, 1}, glm::normalize(vec3(1, 1, 0))},
    };
    for (const pose_case& c : cases) {
        const part_pose p{c.pos, platform::euler(c.euler), c.scale};
        const part_pose twin = MirrorPose(p, c.axis);
        // The reflection stands on the left, so it acts in the frame the pose is given in. It
        // changes handedness, which a rotation can't express, so the twin has to carry the flip in
        // its scale.
        expect_near(twin.matrix(), reflection(c.axis) * p.matrix(), c.what);
        // The twin's rotation must remain a unit quaternion, or it would not be a pure rotation.
        EXPECT_NEAR(
            glm::length(glm::vec4(twin.rotation.x, twin.rotation.y, twin.rotation.z, twin.rotation.w)), 1.0f,
            1e-6f)
            << c.what;
        // Mirroring twice gives the part back.
        expect_near(MirrorPose(twin, c.axis).matrix(), p.matrix(), c.what);
    }
}

// A zero vector names no plane and can't be normalised, so position and scale must come back
// exactly as given.
TEST(Mirror, AZeroAxisLeavesThePose) {
    const part_pose p{vec3(1, 2, 3), platform::euler(10, 20, 30), vec3(1)};
    const part_pose twin = MirrorPose(p, vec3(0.0f));
    EXPECT_EQ(twin.position, p.position);
    EXPECT_EQ(twin.scale, p.scale);
}

}  // namespace
