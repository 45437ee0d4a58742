// Ray casts and sphere overlaps against colliders of a real scene.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"

namespace platform {
namespace {

// The world is built from the scene, so the scene has to be declared first. Members are destroyed
// in reverse order, which means the world goes before the scene it refers to.
struct query_scene {
    scene s;
    physics_world world{s};

    // The size is the full edge length, so a default box at z = 5 has its near face at 4.5. No
    // rigid_body is added: hits on these boxes report no body. The scene owns the object, so the
    // returned reference is good only while the query_scene lives.
    object& box(const std::string& name, const vec3& at, int layer = 0, bool trigger = false,
                const vec3& size = vec3(1.0f)) {
        object& o = s.create(name);
        o.set_position(at);
        o.set_layer(layer);
        o.add<box_collider>(size).set_trigger(trigger);
        return o;
    }
};

// A miss becomes the text "none", which lets a table row expect a miss the same way it expects a
// name. No object here may be called that.
std::string name_of(const std::optional<raycast_hit>& hit) {
    return hit ? hit->target->name() : "none";
}

// The order of the hits is kept, so comparing the names also checks how the query sorted them.
std::vector<std::string> names(const std::vector<raycast_hit>& hits) {
    std::vector<std::string> out;
    for (const raycast_hit& h : hits) out.push_back(h.target->name());
    return out;
}

std::vector<std::string> names(const std::vector<object*>& objects) {
    std::vector<std::string> out;
    for (const object* o : objects) out.push_back(o->name());
    return out;
}

TEST(physics_raycast, layer_mask_and_trigger_policy_pick_the_nearest_allowed_collider) {
    query_scene q;
    // The boxes stand in line along +Z with near faces at 2.5, 4.5 and 7.5, each on its own layer.
    // A collider has to pass both the mask and the trigger policy before its distance matters.
    q.box("near_trigger", {0, 0, 3}, 2, true);
    q.box("wall", {0, 0, 5}, 1);
    q.box("far_wall", {0, 0, 8}, 3);
    struct row {
        layer_mask mask;
        trigger_policy triggers;
        float max_distance;
        const char* expected;
    };
    const row rows[] = {
        {k_all_layers, trigger_policy::collide, 100.0f, "near_trigger"},
        {k_all_layers, trigger_policy::ignore, 100.0f, "wall"},
        {layer_bit(2), trigger_policy::ignore, 100.0f, "none"},  // only a trigger on that layer
        {layer_bit(2), trigger_policy::collide, 100.0f, "near_trigger"},
        {layer_bit(3), trigger_policy::collide, 100.0f, "far_wall"},  // mask passes over nearer ones
        {layer_bit(1) | layer_bit(3), trigger_policy::collide, 100.0f, "wall"},
        {layer_bit(0), trigger_policy::collide, 100.0f, "none"},
        {k_all_layers, trigger_policy::ignore, 4.0f, "none"},  // wall face is at 4.5
        {k_all_layers, trigger_policy::ignore, 4.6f, "wall"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "mask " << r.mask << " triggers " << int(r.triggers) << " max " << r.max_distance);
        EXPECT_EQ(name_of(q.world.raycast({0, 0, 0}, {0, 0, 1}, r.max_distance, r.mask, r.triggers)),
                  r.expected);
    }
}

TEST(physics_raycast, hit_reports_point_normal_distance_and_collider) {
    query_scene q;
    object& wall = q.box("wall", {0, 0, 5}, 0, false, vec3(2.0f));
    // The start is off centre, so the hit point's x of 0.5 cannot be mistaken for the wall's own
    // position. With a size of 2 the near face is at z = 4, and the distance is 4, not the 2 it
    // would be in multiples of the given direction.
    const auto hit = q.world.raycast({0.5f, 0, 0}, {0, 0, 2});  // direction is normalised
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->target, &wall);
    EXPECT_EQ(hit->hit_collider, wall.get<box_collider>());
    // The wall has a collider but no rigid_body.
    EXPECT_EQ(hit->body, nullptr);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 0.5f, 1e-4f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

TEST(physics_raycast, all_hits_come_nearest_first_one_per_collider) {
    query_scene q;
    // Registered out of distance order on purpose.
    q.box("c", {0, 0, 9});
    q.box("a", {0, 0, 3});
    q.box("t", {0, 0, 6}, 0, true);
    q.box("b", {0, 0, 5});
    // This box spans x from 3.5 to 4.5, clear of the ray at x = 0.
    q.box("aside", {4, 0, 5});
    const auto all = q.world.raycast_all({0, 0, 0}, {0, 0, 1}, 100.0f);
    EXPECT_EQ(names(all), (std::vector<std::string>{"a", "b", "t", "c"}));
    // Strictly increasing: the near faces lie at 2.5, 4.5, 5.5 and 8.5. The ray also leaves each
    // box again, but that adds no second hit.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].distance, all[i].distance);
    EXPECT_EQ(names(q.world.raycast_all({0, 0, 0}, {0, 0, 1}, 100.0f, k_all_layers, trigger_policy::ignore)),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(q.world.raycast_all({0, 0, 0}, {0, 0, -1}, 100.0f).empty());
}

TEST(physics_raycast, parts_of_one_body_are_filtered_by_their_own_layer) {
    query_scene q;
    object& ship = q.s.create("ship");
    // The ship has a body and no collider of its own. The colliders of its two children attach to
    // that body.
    ship.add<rigid_body>(10.0f, body_kind::kinematic);
    object& hull = q.s.create("hull", &ship);
    hull.set_local_position({0, 0, 3});
    hull.set_layer(1);
    hull.add<box_collider>();
    object& cargo = q.s.create("cargo", &ship);
    cargo.set_local_position({0, 0, 6});
    cargo.set_layer(2);
    cargo.add<box_collider>();

    const auto front = q.world.raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(front);
    // The target is the object that carries the collider, while the body belongs to its parent.
    // Layers are read from the child too, which is how the mask for layer 2 below passes the hull
    // and finds the cargo.
    EXPECT_EQ(front->target, &hull);
    EXPECT_EQ(front->body, ship.get<rigid_body>());
    EXPECT_EQ(hull.get<box_collider>()->attached_body(), ship.get<rigid_body>());
    EXPECT_EQ(name_of(q.world.raycast({0, 0, 0}, {0, 0, 1}, 100.0f, layer_bit(2))), "cargo");
    EXPECT_EQ(names(q.world.raycast_all({0, 0, 0}, {0, 0, 1})), (std::vector<std::string>{"hull", "cargo"}));
}

TEST(physics_raycast, teleported_object_is_seen_after_sync_in_the_same_frame) {
    query_scene q;
    object& crate = q.box("crate", {0, 0, 5});
    crate.add<rigid_body>(1.0f, body_kind::kinematic);
    // The step gives the queries a known pose to start from. The crate is kinematic, so gravity
    // does not pull it out of the ray's path.
    q.s.step(0.02f);
    ASSERT_EQ(name_of(q.world.raycast({0, 0, 0}, {0, 0, 1})), "crate");

    crate.set_position({20, 0, 5});
    // Until synced, queries see the pose of the last step.
    EXPECT_EQ(name_of(q.world.raycast({20, 0, 0}, {0, 0, 1})), "none");
    // Carries the new position into the physics world without advancing time. Both places are then
    // checked, since the crate must also be gone from the old one.
    q.world.sync_transforms();
    EXPECT_EQ(name_of(q.world.raycast({20, 0, 0}, {0, 0, 1})), "crate");
    EXPECT_EQ(name_of(q.world.raycast({0, 0, 0}, {0, 0, 1})), "none");

    // A collider added this frame needs no sync.
    q.box("fresh", {-20, 0, 5});
    EXPECT_EQ(name_of(q.world.raycast({-20, 0, 0}, {0, 0, 1})), "fresh");
}

TEST(physics_raycast, nonsense_rays_hit_nothing) {
    query_scene q;
    q.box("wall", {0, 0, 5});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero vector cannot be normalised into a direction.
    EXPECT_FALSE(q.world.raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(q.world.raycast({0, 0, 0}, {0, 0, 1}, 0.0f));
    EXPECT_FALSE(q.world.raycast({0, 0, 0}, {0, 0, 1}, -3.0f));
    // NaN fails every ordered comparison, so a plain test for a length of zero or less would let
    // it through.
    EXPECT_FALSE(q.world.raycast({0, 0, 0}, {0, 0, 1}, nan));
    EXPECT_FALSE(q.world.raycast({nan, 0, 0}, {0, 0, 1}));
    // Unlimited length is cut, not turned into NaN.
    EXPECT_TRUE(q.world.raycast({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity()));
}

// One triangle over x in [1, 3], z in [-1, 1], facing up.
std::shared_ptr<collision_mesh> side_triangle() {
    auto m = std::make_shared<collision_mesh>();
    // In index order the first two edges are (0, 0, 2) and (2, 0, 1), whose cross product is (0,
    // 4, 0), so the face points up. Swapping two indices would turn it down.
    m->vertices = {{1, 0, -1}, {1, 0, 1}, {3, 0, 0}};
    m->indices = {0, 1, 2};
    return m;
}

// A sphere swept past the edge of a box that a thin ray misses: what keeps a
// camera out of walls it only grazes.
TEST(physics_sphere_cast, a_swept_sphere_touches_what_a_ray_beside_it_misses) {
    query_scene q;
    q.box("wall", {0, 0, 5}, 1);
    q.box("player", {0, 0, 2}, 12);
    const vec3 beside(0.7f, 0, 0);  // half a metre past the wall's edge
    EXPECT_EQ(name_of(q.world.raycast(beside, {0, 0, 1}, 10.0f, ~layer_bit(12))), "none");
    // The sphere's path runs at x = 0.7, and the wall ends at 0.5. With 0.2 to the side and a
    // radius of 0.3, contact comes sqrt(0.09 - 0.04) = 0.22 before the face, at a distance of
    // about 4.28. The mask matters here: the player box has the same width, stands nearer and
    // would be touched first.
    const auto hit = q.world.sphere_cast(beside, 0.3f, {0, 0, 1}, 10.0f, ~layer_bit(12));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->target->name(), "wall");
    // The centre stops where the sphere touches the near face's edge.
    EXPECT_GT(hit->distance, 4.0f);
    EXPECT_LT(hit->distance, 4.5f);
    // The player's own layer is looked through; nonsense sweeps hit nothing.
    EXPECT_EQ(name_of(q.world.sphere_cast({0, 0, 0}, 0.3f, {0, 0, 1}, 10.0f, ~layer_bit(12))), "wall");
    EXPECT_EQ(name_of(q.world.sphere_cast({0, 0, 0}, 0.3f, {0, 0, 1}, 10.0f)), "player");
    // A zero radius is refused, not treated as a ray, although a ray along this line would hit the
    // player.
    EXPECT_FALSE(q.world.sphere_cast({0, 0, 0}, 0.0f, {0, 0, 1}, 10.0f));
    EXPECT_FALSE(q.world.sphere_cast({0, 0, 0}, 0.3f, {0, 0, 0}, 10.0f));
    EXPECT_FALSE(q.world.sphere_cast({0, 0, 0}, 0.3f, {0, 0, -1}, 10.0f));
}

TEST(physics_mesh, mirrored_mesh_is_hit_where_the_mirror_puts_it) {
    query_scene q;
    object& piece = q.s.create("piece");
    // The scale maps x from [1, 3] to [-6, -2], so a ray down at x = -3 hits and one at x = 3
    // misses.
    piece.set_local_scale({-2, 1, 1});
    ASSERT_TRUE(piece.add<mesh_collider>().set_mesh(side_triangle()));
    const auto mirrored = q.world.raycast({-3, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(mirrored);
    EXPECT_NEAR(mirrored->point.y, 0.0f, 1e-4f);
    // A mirror reverses the winding of a triangle, which would turn its normal down. It must still
    // point up.
    EXPECT_NEAR(mirrored->normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(q.world.raycast({3, 5, 0}, {0, -1, 0}));

    // Scale changes rebuild the shape at the next sync.
    piece.set_local_scale({1, 1, 1});
    q.world.sync_transforms();
    // Back at scale 1 the triangle covers x from 1 to 3 again, and its mirrored place is empty.
    EXPECT_TRUE(q.world.raycast({2, 5, 0}, {0, -1, 0}));
    EXPECT_FALSE(q.world.raycast({-3, 5, 0}, {0, -1, 0}));
}

TEST(physics_mesh, a_body_rests_on_a_mirrored_mesh) {
    query_scene q;
    q.world.set_gravity({0, -10, 0});
    object& ground = q.s.create("ground");
    // A square 20 m wide, clockwise seen from above before the mirror.
    const std::vector<vec3> v = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    // The two triangles share a diagonal, which the mirror puts on x = -z. The ball comes down at
    // (1, 1), inside one triangle and off that edge.
    const std::vector<uint32_t> i = {0, 1, 2, 0, 2, 3};
    ground.set_local_scale({-1, 1, 1});
    ASSERT_TRUE(ground.add<mesh_collider>().set_mesh(v, i));
    object& ball = q.s.create("ball");
    ball.set_position({1, 2, 1});
    ball.add<sphere_collider>(0.5f);
    ball.add<rigid_body>(1.0f);
    // That is 3 seconds. Falling 1.5 m at 10 m/s² takes about 0.55 s, which leaves the rest for
    // the ball to settle with its centre one radius above the ground.
    for (int f = 0; f < 150; ++f) q.s.step(0.02f);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.05f);
}

TEST(physics_mesh, bad_meshes_are_refused_and_keep_the_old_one) {
    query_scene q;
    log_capture logged;
    object& piece = q.s.create("piece");
    auto& m = piece.add<mesh_collider>();
    ASSERT_TRUE(m.set_mesh(side_triangle()));
    const std::vector<vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // With three vertices the highest valid index is 2.
    const std::vector<uint32_t> out_of_range = {0, 1, 3};
    const std::vector<uint32_t> not_triangles = {0, 1};
    const std::vector<vec3> nan_vertex = {{0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 1}};
    const std::vector<uint32_t> ok = {0, 1, 2};
    EXPECT_FALSE(m.set_mesh(v, out_of_range));
    EXPECT_FALSE(m.set_mesh(v, not_triangles));
    EXPECT_FALSE(m.set_mesh(nan_vertex, ok));
    // Each refused mesh logs one error, so three refusals give exactly three.
    EXPECT_EQ(logged.count(log_level::error, "mesh collider refused"), 3);
    // The refused vertices reach no further than x = 1, so a hit at x = 2 can only come from the
    // first mesh.
    EXPECT_TRUE(q.world.raycast({2, 5, 0}, {0, -1, 0}));
    // An empty mesh is valid and collides with nothing.
    EXPECT_TRUE(m.set_mesh({}, {}));
    // Unlike a refused mesh, the empty one replaces the old triangle, and it does so without a
    // sync.
    EXPECT_FALSE(q.world.raycast({2, 5, 0}, {0, -1, 0}));
}

TEST(physics_overlap, sphere_finds_touching_colliders_by_mask_and_trigger_policy) {
    query_scene q;
    q.box("inside", {0, 0, 0}, 1, false, vec3(0.2f));
    q.box("touching", {1.4f, 0, 0}, 1);   // near face at 0.9
    q.box("beyond", {0, 0, 3}, 1);        // near face at 2.5
    q.box("corner", {1.3f, 1.3f, 0}, 1);  // box corner 0.8 * sqrt(2) = 1.13 away: outside
    q.box("zone", {0, -1, 0}, 2, true);
    object& ball = q.s.create("ball");
    ball.set_position({-1.2f, 0, 0});
    ball.add<sphere_collider>(0.5f);
    // The ball is dynamic, but no step is run, so it stays where it was put. Its surface comes
    // within 0.7 of the origin.
    ball.add<rigid_body>(1.0f);
    struct row {
        layer_mask mask;
        trigger_policy triggers;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {k_all_layers, trigger_policy::collide, {"inside", "touching", "zone", "ball"}},
        {k_all_layers, trigger_policy::ignore, {"inside", "touching", "ball"}},
        {layer_bit(1), trigger_policy::collide, {"inside", "touching"}},
        {layer_bit(2), trigger_policy::ignore, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mask " << r.mask << " triggers " << int(r.triggers));
        // Names are compared in order, and that order is the one of creation, not of distance: the
        // ball at 0.7 comes after "touching" at 0.9.
        EXPECT_EQ(names(q.world.overlap_sphere({0, 0, 0}, 1.0f, r.mask, r.triggers)), r.expected);
    }
    // The centre lies inside a box, yet a radius of zero finds nothing. NaN is treated the same
    // way.
    EXPECT_TRUE(q.world.overlap_sphere({0, 0, 0}, 0.0f).empty());
    EXPECT_TRUE(q.world.overlap_sphere({0, 0, 0}, std::nanf("")).empty());
}

}  // namespace
}  // namespace platform
