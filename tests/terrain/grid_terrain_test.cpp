// The grid terrain: the initial patch, the brush's falloff, raising and
// digging, holes, and a scripted brush through the component on a real
// scene, checking after every step that the mesh stays watertight.

#include "terrain/grid_terrain.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "platform/physics.h"
#include "platform/render.h"
#include "terrain/dynamic_terrain_editor.h"

using platform::vec3;

namespace {

// Every index in range and on a kept vertex; no triangle twice; every edge
// used once each way at most (one consistent winding, no folds); the
// boundary edges close into loops; exactly the quads whose four cells have
// vertices are covered, each by two triangles.
testing::AssertionResult watertight(const grid_terrain& g) {
    const auto& t = g.triangles;
    if (t.size() % 3 != 0) return testing::AssertionFailure() << "index count " << t.size();
    for (const std::uint32_t i : t)
        if (i >= g.vertices.size() || grid_terrain::is_removed(g.vertices[i]))
            return testing::AssertionFailure() << "index " << i << " names no vertex";
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::map<glm::ivec2, int, bool (*)(const glm::ivec2&, const glm::ivec2&)> per_quad(
        [](const glm::ivec2& a, const glm::ivec2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    for (std::size_t k = 0; k < t.size(); k += 3) {
        glm::ivec2 low(1 << 30);
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = t[k + std::size_t(e)], b = t[k + std::size_t((e + 1) % 3)];
            if (a == b) return testing::AssertionFailure() << "degenerate triangle " << k / 3;
            if (!edges.insert({a, b}).second)
                return testing::AssertionFailure() << "edge " << a << "-" << b << " used twice the same way";
            low = glm::min(low, g.cell_of(g.vertices[a]));
        }
        ++per_quad[low];
    }
    std::map<std::uint32_t, int> loop;  // boundary out-edges minus in-edges per vertex
    for (const auto& [a, b] : edges)
        if (!edges.contains({b, a})) {
            ++loop[a];
            --loop[b];
        }
    for (const auto& [v, d] : loop)
        if (d != 0) return testing::AssertionFailure() << "the boundary is open at vertex " << v;
    for (int x = 0; x + 1 < g.currentWidth; ++x)
        for (int z = 0; z + 1 < g.currentHeight; ++z) {
            const bool full = g.has_vertex(x, z) && g.has_vertex(x + 1, z) && g.has_vertex(x, z + 1) &&
                              g.has_vertex(x + 1, z + 1);
            const auto it = per_quad.find({x, z});
            const int n = it == per_quad.end() ? 0 : it->second;
            if (n != (full ? 2 : 0))
                return testing::AssertionFailure()
                       << "quad " << x << "," << z << " has " << n << " triangles";
        }
    return testing::AssertionSuccess();
}

grid_terrain patch(bool smooth = true) {
    grid_terrain g;
    g.settings.smoothBrush = smooth;
    g.InitializeTerrain(g.settings.initialWidth, g.settings.initialHeight);
    return g;
}

float height(const grid_terrain& g, int x, int z) {
    const int v = g.vertex_at(x, z);
    return v < 0 ? std::nanf("") : g.vertices[std::size_t(v)].y;
}

}  // namespace

TEST(GridTerrain, TheInitialPatch) {
    const grid_terrain g = patch();
    EXPECT_EQ(g.vertices.size(), 1024u);
    EXPECT_EQ(g.triangles.size() / 3, 1922u);
    EXPECT_TRUE(watertight(g));
    // Texture coordinates spread over the patch (whole-number division put them all at 0).
    const int v = g.vertex_at(16, 8);
    EXPECT_FLOAT_EQ(g.uv[std::size_t(v)].x, 0.5f);
    EXPECT_FLOAT_EQ(g.uv[std::size_t(v)].y, 0.25f);
}

TEST(GridTerrain, OneFrameOfTheBrushFallsOffWithDistance) {
    struct row {
        bool smooth;
        int dx, dz;
        float raised;
    };
    const row rows[] = {
        {true, 0, 0, 0.5f},
        {true, 1, 0, 0.5f * (1.0f - (3.0f / 9.0f - 2.0f / 27.0f))},
        {true, 0, 3, 0.0f},
        {true, 2, 2, 0.5f * (1.0f - (3.0f * 8.0f / 9.0f - 2.0f * 0.9428090f * 8.0f / 9.0f))},
        {true, 3, 1, 0.0f},  // outside the radius
        {false, 1, 0, 0.5f * (2.0f / 3.0f)},
        {false, 0, 3, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.smooth ? "smooth " : "linear ") << r.dx << "," << r.dz);
        grid_terrain g = patch(r.smooth);
        EXPECT_FALSE(g.EditTerrain(vec3(16, 0, 16), g.settings.addStrength, true));
        EXPECT_NEAR(height(g, 16 + r.dx, 16 + r.dz), r.raised, 1e-4f);
    }
}

TEST(GridTerrain, RaisingStopsAtTheTopWithoutRebuilding) {
    grid_terrain g = patch();
    const int before = g.rebuilds();
    for (int frame = 0; frame < 40; ++frame) EXPECT_FALSE(g.EditTerrain(vec3(16, 0, 16), 0.5f, true));
    EXPECT_FLOAT_EQ(height(g, 16, 16), 10.0f);
    // Held at the top, a stroke still only moves vertices.
    EXPECT_EQ(g.rebuilds(), before);
    EXPECT_EQ(g.vertices.size(), 1024u);
    EXPECT_TRUE(watertight(g));
}

TEST(GridTerrain, DiggingLeavesAHole) {
    grid_terrain g = patch();
    for (int frame = 1; frame <= 7; ++frame) EXPECT_FALSE(g.EditTerrain(vec3(16, 0, 16), 0.7f, false));
    EXPECT_NEAR(height(g, 16, 16), -4.9f, 1e-4f);
    EXPECT_TRUE(g.EditTerrain(vec3(16, 0, 16), 0.7f, false));  // -5.6: at or below -5
    EXPECT_FALSE(g.has_vertex(16, 16));
    EXPECT_EQ(g.vertices.size(), 1023u);
    EXPECT_EQ(g.triangles.size() / 3, 1922u - 8u);  // its four quads
    EXPECT_TRUE(watertight(g));
    // Raising over the hole moves the ground round it but never fills it.
    for (int frame = 0; frame < 5; ++frame) g.EditTerrain(vec3(16, 0, 16), 0.5f, true);
    EXPECT_FALSE(g.has_vertex(16, 16));
    EXPECT_TRUE(watertight(g));
}

TEST(GridTerrain, ARebuildDropsWholeTrianglesOfRemovedVertices) {
    // A vertex marked removed while triangles still name it (the rebuild
    // must not shift later triangles by leaving out single indices).
    grid_terrain g;
    g.InitializeTerrain(3, 3);
    const int v = g.vertex_at(1, 1);
    using corners = std::array<float, 9>;
    auto corners_of = [&](std::size_t k) {
        corners c{};
        for (std::size_t i = 0; i < 3; ++i)
            for (int a = 0; a < 3; ++a) c[i * 3 + std::size_t(a)] = g.vertices[g.triangles[k + i]][a];
        return c;
    };
    std::set<corners> expect;
    for (std::size_t k = 0; k < g.triangles.size(); k += 3)
        if (g.triangles[k] != std::uint32_t(v) && g.triangles[k + 1] != std::uint32_t(v) &&
            g.triangles[k + 2] != std::uint32_t(v))
            expect.insert(corners_of(k));
    ASSERT_EQ(expect.size(), 2u);
    g.vertices[std::size_t(v)] = grid_terrain::removed_mark();
    g.UpdateMesh();
    EXPECT_EQ(g.vertices.size(), 8u);
    ASSERT_EQ(g.triangles.size(), 2u * 3u);
    std::set<corners> got;
    for (std::size_t k = 0; k < g.triangles.size(); k += 3) got.insert(corners_of(k));
    EXPECT_EQ(got, expect);
}

// The component on a real scene: a camera above the patch, a brush that
// presses at the centre of the screen, then at a box in front of the patch.
TEST(GridTerrain, AScriptedBrushRaisesAndDigsThePatch) {
    platform::scene s;
    platform::physics_world world(s);
    platform::object& cam_obj = s.create("camera");
    cam_obj.set_position(vec3(16, 30, 16));
    cam_obj.set_rotation(platform::look_rotation(vec3(0, -1, 0), vec3(0, 0, 1)));
    cam_obj.add<platform::camera>();
    platform::object& o = s.create("patch");
    o.add<platform::mesh_collider>();
    auto& ed = o.add<DynamicTerrainEditor>();
    s.step(1.0f / 30.0f);
    ASSERT_NE(ed.get_mesh(), nullptr);
    EXPECT_EQ(ed.get_mesh()->triangle_count(), 1922u);

    const glm::ivec2 screen(200, 200);
    ed.brush = {true, false, {100, 100}, screen};
    for (int i = 0; i < 10; ++i) s.step(1.0f / 30.0f);
    EXPECT_NEAR(height(ed.terrain, 16, 16), 5.0f, 1e-3f);
    EXPECT_TRUE(watertight(ed.terrain));

    ed.brush = {false, true, {100, 100}, screen};
    for (int i = 0; i < 30 && ed.terrain.has_vertex(16, 16); ++i) s.step(1.0f / 30.0f);
    EXPECT_FALSE(ed.terrain.has_vertex(16, 16));
    EXPECT_TRUE(watertight(ed.terrain));
    // The drawn mesh and the collider follow the rebuilt lists.
    EXPECT_EQ(ed.get_mesh()->vertex_count(), ed.terrain.vertices.size());
    EXPECT_EQ(ed.get_mesh()->indices().size(), ed.terrain.triangles.size());

    // A press on another object does nothing to the patch.
    platform::object& box = s.create("box");
    box.set_position(vec3(16, 20, 16));
    box.add<platform::box_collider>(vec3(4.0f));
    const std::vector<vec3> before = ed.terrain.vertices;
    ed.brush = {true, false, {100, 100}, screen};
    for (int i = 0; i < 3; ++i) s.step(1.0f / 30.0f);
    EXPECT_EQ(ed.terrain.vertices, before);
}
