// The sphere helpers: the chunk spawner's keys as the player walks, the
// chunk and grid meshes, subdivision, the planes bent onto a sphere and the
// three effects on a real scene.

#include "terrain/sphere_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics.h"
#include "platform/render.h"

using platform::vec3;

namespace {

// Angles are in degrees, with longitude 0 on +z, longitude 90 on +x and the poles on the y axis.
// Latitudes past 90 carry on down the far side: latitude 120 at longitude 0 gives (0, 0.87, -0.5)
// times r, the same place as latitude 60 at longitude 180.
vec3 on_sphere(double lat, double lon, float r) {
    const double la = glm::radians(lat), lo = glm::radians(lon);
    return vec3(float(std::cos(la) * std::sin(lo)), float(std::sin(la)), float(std::cos(la) * std::cos(lo))) *
           r;
}

}  // namespace

TEST(SphereHelpers, TheSpawnerCoversThePlayerOnce) {
    platform::scene s;
    platform::object& player = s.create("player");
    player.set_position(on_sphere(0.4, 0.3, 150.0f));
    auto& gen = s.create("planet").add<PlanetTerrainGenerator>();
    gen.player = &player;
    s.step(1.0f / 30.0f);
    EXPECT_EQ(gen.activeChunks.size(), 49u);
    // A second step with the player standing still must find the same keys taken and add nothing.
    s.step(1.0f / 30.0f);
    EXPECT_EQ(gen.activeChunks.size(), 49u);
    // Walking inside the player's chunk opens no new ones; whole degrees
    // would have opened an overlapping ring for every degree walked.
    for (double lon = 0.3; lon < 4.5; lon += 0.5) {
        player.set_position(on_sphere(0.4, lon, 150.0f));
        s.step(1.0f / 30.0f);
    }
    EXPECT_EQ(gen.activeChunks.size(), 49u);
    player.set_position(on_sphere(0.4, 6.0, 150.0f));  // into the next chunk east
    s.step(1.0f / 30.0f);
    // One new column of seven joins the 7 by 7 block, 49 + 7 = 56, so the chunks left behind are
    // still in the map.
    EXPECT_EQ(gen.activeChunks.size(), 56u);
    // Once round the planet and over a pole: every key a real place, bounded.
    for (double lon = 0.0; lon < 360.0; lon += 2.5) {
        player.set_position(on_sphere(0.0, lon, 150.0f));
        s.step(1.0f / 30.0f);
    }
    // The pole is crossed at 90; from there the player comes down the opposite side, where
    // longitude is 180 and the keys have to wrap.
    for (double lat = 0.0; lat < 180.0; lat += 2.5) {
        player.set_position(on_sphere(lat, 0.0, 150.0f));
        s.step(1.0f / 30.0f);
    }
    // The bound is a full ten-degree grid: 19 latitudes from -90 to 90 times 36 longitudes from
    // -180 to 170, 684 keys.
    EXPECT_LE(gen.activeChunks.size(), 19u * 36u);
    for (const auto& [key, chunk] : gen.activeChunks) {
        EXPECT_LE(std::abs(key.first), 90);
        // The range is half open so that the meridian at 180 degrees has one key, -180, and is not
        // filled twice.
        EXPECT_GE(key.second, -180);
        EXPECT_LT(key.second, 180);
        EXPECT_TRUE(chunk);
    }
}

TEST(SphereHelpers, AChunkMeshSpansItsSquare) {
    PlanetChunk c;
    const vec3 up = platform::normalized(vec3(0.2f, 1.0f, 0.3f));
    // The axis a is up with its components rotated, so it is not quite perpendicular to up. That
    // does no harm here, because the expected corner below is built from the same a and b.
    const vec3 a(up.y, up.z, up.x), b = glm::cross(up, a);
    const auto m = make_chunk_mesh(up, a, b, c.resolution, c.chunkSize, c.planetRadius);
    // Ten points a side give 100 vertices and 9 by 9 squares of two triangles each.
    ASSERT_EQ(m->vertex_count(), 100u);
    EXPECT_EQ(m->triangle_count(), 2u * 81u);
    // Vertex 0 sits at minus chunkSize along both axes and is pushed out to the radius only after
    // the offset, so the order of normalizing and scaling matters.
    const vec3 corner = platform::normalized(up - c.chunkSize * (a + b)) * c.planetRadius;
    EXPECT_LT(glm::length(m->positions()[0] - corner), 1e-3f);
    // Each column its own place (whole-number division stacked all but the last on the first).
    for (int x = 1; x < 10; ++x) {
        EXPECT_GT(glm::length(m->positions()[std::size_t(x)] - m->positions()[std::size_t(x - 1)]), 1.0f)
            << x;
        EXPECT_NEAR(glm::length(m->positions()[std::size_t(x)]), c.planetRadius, 1e-3f);
    }
}

TEST(SphereHelpers, SubdividingOneTriangle) {
    platform::mesh in;
    in.set_positions({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}});
    in.set_indices({0, 1, 2});
    const auto out = MeshSubdivader::SubdivideMesh(in);
    // The three corners keep their indices 0 to 2 and the edge midpoints follow as 3 to 5. Halving
    // these whole numbers is exact in float, so plain equality works.
    ASSERT_EQ(out->vertex_count(), 6u);
    EXPECT_EQ(out->triangle_count(), 4u);
    EXPECT_EQ(out->positions()[3], vec3(1, 0, 0));  // m12
    EXPECT_EQ(out->positions()[4], vec3(1, 0, 1));  // m23
    EXPECT_EQ(out->positions()[5], vec3(0, 0, 1));  // m13
    // Three corner triangles come first, then the middle one, each wound the same way as the
    // input; a flipped one would face the other way.
    const std::vector<std::uint32_t> expect = {0, 3, 5, 1, 4, 3, 2, 5, 4, 3, 4, 5};
    EXPECT_EQ(std::vector<std::uint32_t>(out->indices().begin(), out->indices().end()), expect);
}

TEST(SphereHelpers, GridsBentOntoASphere) {
    platform::scene s;
    auto& p = s.create("sphere").add<PlanesToSphere>();
    // The radius is set before the first step, and the faces are looked up only after it.
    p.radius = 3.0f;
    p.owner().set_position(vec3(0.0f));
    s.step(1.0f / 30.0f);
    const auto faces = p.owner().get_all_in_children<platform::mesh_renderer>();
    ASSERT_EQ(faces.size(), 6u);
    vec3 sum(0.0f);
    for (const platform::mesh_renderer* r : faces)
        for (const vec3& v : r->get_mesh()->positions()) {
            // Vertices are local to each face object, so they are taken to world space first; with
            // the sphere at the origin their length is then the radius.
            const vec3 w = r->owner().transform_point(v);
            EXPECT_NEAR(glm::length(w), 3.0f, 1e-3f);
            sum += w;
        }
    EXPECT_LT(glm::length(sum), 1e-1f);  // the six faces balance round the centre

    // The side is 19 long and has 20 points, so neighbours lie exactly one unit apart and index 21
    // is second row, second column: (1, 0, 1).
    const vec3 corners[4] = {{0, 0, 0}, {0, 0, 19}, {19, 0, 19}, {19, 0, 0}};
    const auto g = grid_between(corners);
    ASSERT_EQ(g->vertex_count(), 400u);
    EXPECT_EQ(g->triangle_count(), 2u * 19u * 19u);
    EXPECT_EQ(g->positions()[21], vec3(1, 0, 1));
    EXPECT_EQ(g->uvs()[399], platform::vec2(1, 1));
    EXPECT_FLOAT_EQ(g->uvs()[1].x, 1.0f / 19.0f);
}

TEST(SphereHelpers, EffectsOnAScene) {
    platform::scene s;
    platform::physics_world world(s);
    platform::shader_registry reg;
    platform::shader_desc d;
    d.name = "Velmora/Lit";
    d.source = "-";
    platform::material mat(reg.add(d));

    platform::object& water = s.create("water");
    auto& r = water.add<platform::mesh_renderer>();
    r.set_shared_material(&mat);
    water.add<texture_mover>();
    platform::object& cam = s.create("camera");
    cam.add<platform::camera>();
    cam.set_position(vec3(0, 5, -10));
    platform::object& board = s.create("board");
    board.add<platform::mesh_renderer>();
    board.add<bilboard_mesh>();
    // 300 steps of 1/30 s make ten seconds, so an offset of 0.1 means 0.01 per second. It is read
    // from mat itself, which shows that the mover changes the shared material.
    for (int i = 0; i < 300; ++i) s.step(1.0f / 30.0f);
    EXPECT_NEAR(mat.get_texture_offset("_BumpMap").x, 0.1f, 1e-4f);
    EXPECT_NEAR(mat.get_texture_offset("_BumpMap").y, 0.1f, 1e-4f);
    EXPECT_GT(glm::dot(board.forward(), platform::normalized(cam.position() - board.position())), 0.9999f);

    platform::object& laser = s.create("laser");
    laser.add<platform::line_renderer>();
    auto& ref = laser.add<reflect>();
    laser.set_rotation(platform::look_rotation(platform::normalized(vec3(1, 0, 1))));
    s.step(1.0f / 30.0f);
    // With no collider in the way the beam is just its start and a point 10 units along its
    // direction.
    ASSERT_EQ(ref.poses.size(), 2u);
    EXPECT_LT(glm::length(ref.poses[1] - platform::normalized(vec3(1, 0, 1)) * 10.0f), 1e-4f);
    platform::object& wall = s.create("wall");
    wall.set_position(vec3(0, 0, 5));
    wall.add<platform::box_collider>(vec3(20, 20, 1));
    s.step(1.0f / 30.0f);
    ASSERT_EQ(ref.poses.size(), 3u);
    // The wall is 1 thick and centred on z = 5, so its near face is at 4.5. The beam meets it at
    // (4.5, 0, 4.5), about 6.4 units out and within reach, and the bounce flips only the z part of
    // the direction.
    EXPECT_NEAR(ref.poses[1].z, 4.5f, 1e-3f);
    const vec3 bounce = platform::normalized(ref.poses[2] - ref.poses[1]);
    EXPECT_NEAR(bounce.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(bounce.z, -std::sqrt(0.5f), 1e-3f);
    EXPECT_EQ(laser.get<platform::line_renderer>()->points, ref.poses);
}
