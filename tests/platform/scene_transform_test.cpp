/*
 * Checks how parent and child objects combine local position, rotation and scale into a world
 * pose, and what reparenting does to that pose. A table of parent and child settings drives two of
 * the tests, while the others build small hierarchies by hand. The expected world matrix is
 * multiplied out with glm rather than read from the scene. Vectors and matrices go through the two
 * expect_near overloads, which share one tolerance. Each test builds its own scene, so no pose
 * carries over.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace platform {
namespace {

// An absolute bound: it limits the length of a vector difference, and the difference of each
// single matrix element.
constexpr float k_eps = 1e-4f;

void expect_near(const vec3& a, const vec3& b, const char* what) {
    EXPECT_LT(glm::length(a - b), k_eps) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// glm matrices are indexed column first, so a failure printed as [3][1] is the y part of the
// translation.
void expect_near(const mat4& a, const mat4& b, const char* what) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], k_eps) << what << " [" << c << "][" << r << "]";
    }
}

// Parent chains of the kinds the game builds: a rotated ship, a mirrored
// part (negative scale), a non-uniformly scaled hull.
struct chain_case {
    const char* name;
    vec3 parent_pos;
    quat parent_rot;
    vec3 parent_scale;
    vec3 child_pos;
    quat child_rot;
    vec3 child_scale;
};

const chain_case k_chains[] = {
    {"rotated", {1, 2, 3}, euler(0, 90, 0), {1, 1, 1}, {0, 0, 2}, euler(10, 0, 0), {1, 1, 1}},
    {"mirrored parent", {0, 5, 0}, euler(0, 30, 0), {-1, 1, 1}, {2, 0, 1}, euler(0, 0, 45), {1, 1, 1}},
    {"mirrored child", {0, 0, 0}, euler(20, 40, 0), {2, 2, 2}, {1, 1, 1}, euler(0, 90, 0), {-1, 1, 1}},
    {"non-uniform", {3, 0, -1}, euler(0, 0, 90), {1, 3, 0.5f}, {1, 2, 3}, identity_rotation(), {2, 1, 1}},
};

TEST(scene_transform, world_pose_and_point_round_trips) {
    for (const chain_case& c : k_chains) {
        // Adds the row's name to failures inside the loop, which would otherwise look alike for
        // all rows.
        SCOPED_TRACE(c.name);
        scene s;
        object& parent = s.create("parent");
        object& child = s.create("child", &parent);
        parent.set_local_position(c.parent_pos);
        parent.set_local_rotation(c.parent_rot);
        parent.set_local_scale(c.parent_scale);
        child.set_local_position(c.child_pos);
        child.set_local_rotation(c.child_rot);
        child.set_local_scale(c.child_scale);

        // The world matrix is the parent's TRS times the child's.
        const auto trs = [](const vec3& p, const quat& r, const vec3& sc) {
            return glm::translate(mat4(1.0f), p) * glm::mat4_cast(r) * glm::scale(mat4(1.0f), sc);
        };
        // Scale applies first, then rotation, then translation, with the child's TRS inside the
        // parent's. In the "non-uniform" row the parent's scale turns the child's offset (1, 2, 3)
        // into (1, 6, 1.5) before the parent's rotation and translation act on it.
        const mat4 want =
            trs(c.parent_pos, c.parent_rot, c.parent_scale) * trs(c.child_pos, c.child_rot, c.child_scale);
        expect_near(child.local_to_world(), want, "world matrix");
        expect_near(child.local_to_world() * child.world_to_local(), mat4(1.0f), "inverse");

        const vec3 p(0.3f, -1.2f, 4.0f);
        expect_near(child.inverse_transform_point(child.transform_point(p)), p, "point round trip");
        expect_near(child.inverse_transform_direction(child.transform_direction(p)), p,
                    "direction round trip");
        // Column 3 of the matrix holds the translation, so it must agree with position().
        expect_near(child.position(), vec3(want[3]), "position");

        // Setting the world pose keeps the parent and lands where asked.
        const vec3 target(-4, 1, 7);
        const quat facing = euler(0, -60, 15);
        child.set_position_and_rotation(target, facing);
        EXPECT_EQ(child.parent(), &parent);
        expect_near(child.position(), target, "set position");
        // Compared as an angle because a quaternion and its negation are the same rotation, which
        // a component-wise check would reject.
        EXPECT_LT(angle(child.rotation(), facing), 0.01f);
        expect_near(child.forward(), facing * k_forward, "forward");
    }
}

TEST(scene_transform, lossy_scale_keeps_the_sign_of_mirroring) {
    scene s;
    object& parent = s.create("hull");
    object& part = s.create("wing", &parent);
    parent.set_local_rotation(euler(0, 45, 0));
    parent.set_local_scale({2, 2, 2});
    part.set_local_scale({-1, 1, 1});
    // The parent's 2 multiplies the part's -1 on x, giving -2; the parent's 45 degree turn must
    // not leak into the result.
    expect_near(part.lossy_scale(), vec3(-2, 2, 2), "mirrored part");
}

TEST(scene_transform, reparent_keeps_world_or_local_pose) {
    for (const chain_case& from : k_chains) {
        SCOPED_TRACE(from.name);
        // The absolute value lets the mirrored parent (-1, 1, 1) count as uniform and stay in the
        // test. Only the (1, 3, 0.5) row is skipped.
        const vec3 m = glm::abs(from.parent_scale);
        if (m.x != m.y || m.y != m.z) continue;  // shear from a non-uniform parent cannot be kept in TRS
        scene s;
        object& a = s.create("a");
        object& b = s.create("b");
        object& part = s.create("part", &a);
        a.set_local_position(from.parent_pos);
        a.set_local_rotation(from.parent_rot);
        a.set_local_scale(from.parent_scale);
        b.set_local_position({10, -3, 2});
        b.set_local_rotation(euler(-45, 0, 30));
        // Uniform, so moving the part under b adds no shear and its world matrix can still be
        // expressed as TRS.
        b.set_local_scale({1.5f, 1.5f, 1.5f});
        part.set_local_position(from.child_pos);
        part.set_local_rotation(from.child_rot);
        part.set_local_scale(from.child_scale);

        // Copied before the first move, so both later comparisons are against the original pose
        // and errors cannot build up unseen.
        const mat4 world = part.local_to_world();
        part.set_parent(&b, true);
        expect_near(part.local_to_world(), world, "keep world");
        part.set_parent(nullptr, true);
        expect_near(part.local_to_world(), world, "keep world at the root");

        // The part is at the root here, so this local position is also its world position.
        // Reparenting with false must reuse the same numbers under a, which moves the part in the
        // world.
        const vec3 local = part.local_position();
        part.set_parent(&a, false);
        expect_near(part.local_position(), local, "keep local");
        expect_near(part.position(), a.transform_point(local), "keep local moves in the world");
    }
}

// A mirrored matrix has several TRS forms: scale (-1, 1, 1) equals scale (-1, -1, -1) with a half
// turn about x. Matching world matrices would therefore not show a changed axis, so the local
// scale itself is checked.
TEST(scene_transform, mirrored_part_keeps_its_mirror_axis_across_parents) {
    scene s;
    object& a = s.create("a");
    object& b = s.create("b");
    b.set_local_rotation(euler(0, 90, 0));
    object& part = s.create("part", &a);
    part.set_local_scale({-1, 1, 1});
    part.set_parent(&b, true);
    expect_near(part.local_scale(), vec3(-1, 1, 1), "scale");
}

TEST(scene_transform, pose_version_follows_ancestors) {
    scene s;
    object& root = s.create("root");
    object& mid = s.create("mid", &root);
    object& leaf = s.create("leaf", &mid);
    object& other = s.create("other");
    const uint64_t v0 = leaf.pose_version();
    other.set_local_position({1, 0, 0});
    // other is not an ancestor of leaf yet, so moving it must leave the version alone.
    EXPECT_EQ(leaf.pose_version(), v0);
    root.set_local_position({0, 1, 0});
    const uint64_t v1 = leaf.pose_version();
    EXPECT_NE(v1, v0);
    expect_near(leaf.position(), vec3(0, 1, 0), "cached world follows the root");
    leaf.set_parent(&other, false);
    EXPECT_NE(leaf.pose_version(), v1);
    // leaf and mid were never moved locally, so the position is that of other alone; the old
    // root's (0, 1, 0) must be gone.
    expect_near(leaf.position(), vec3(1, 0, 0), "cached world follows a new parent");
}

}  // namespace
}  // namespace platform
