#include "terrain/terrain_lod.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::vec3;

namespace {

constexpr float k_radius = 50000.0f;

terrain_lod_model make_model() {
    terrain_lod_model m;
    m.base_radius = k_radius;
    return m;
}

// No two pieces share a place, and all lie on the sphere within reach.
void expect_sound_layout(const terrain_lod_model& m, const vec3& viewer) {
    for (size_t i = 0; i < m.terrain_pieces.size(); ++i) {
        const TerrainPiece& a = *m.terrain_pieces[i];
        ASSERT_TRUE(std::isfinite(a.center.x) && std::isfinite(a.center.y) && std::isfinite(a.center.z));
        ASSERT_LE(glm::length(a.center - viewer), m.settings.terrain_dist);
        ASSERT_NEAR(glm::length(a.center), k_radius, 0.05f);
        for (size_t j = i + 1; j < m.terrain_pieces.size(); ++j) {
            ASSERT_GE(glm::length(a.center - m.terrain_pieces[j]->center), m.settings.terrain_piece_size)
                << i << " and " << j;
        }
    }
}

TEST(TerrainLod, FirstUpdateSpreadsToTheHorizon) {
    terrain_lod_model m = make_model();
    const vec3 viewer = platform::normalized(vec3(0.3f, 0.9f, -0.2f)) * k_radius;
    m.PlanetLODUpdate(viewer);
    ASSERT_FALSE(m.terrain_pieces.empty());
    const TerrainPiece& first = *m.terrain_pieces[0];
    EXPECT_EQ(first.center, viewer);
    EXPECT_FALSE(first.low);
    for (size_t i = 1; i < m.terrain_pieces.size(); ++i) EXPECT_TRUE(m.terrain_pieces[i]->low);
    // A disc of radius 1000 tiled by 100-unit squares (about pi * 10^2), the
    // same on every device: one high piece under the viewer, the rest low.
    EXPECT_EQ(m.created_count, 317u);
    EXPECT_EQ(m.terrain_pieces.size(), 317u);
    expect_sound_layout(m, viewer);
    // A second update with nothing built changes nothing.
    const size_t count = m.terrain_pieces.size();
    m.PlanetLODUpdate(viewer);
    EXPECT_EQ(m.terrain_pieces.size(), count);
    EXPECT_EQ(m.created_count, count);
}

TEST(TerrainLod, ThePoleTerminatesLikeAnywhereElse) {
    const size_t equator = [] {
        terrain_lod_model m = make_model();
        m.PlanetLODUpdate({k_radius, 0.0f, 0.0f});
        return m.terrain_pieces.size();
    }();
    for (const vec3& pole : {vec3(0, 0, k_radius), vec3(0, 0, -k_radius), vec3(0.001f, 0.0f, k_radius)}) {
        terrain_lod_model m = make_model();
        m.PlanetLODUpdate(pole);
        const TerrainPiece& first = *m.terrain_pieces[0];
        EXPECT_NEAR(glm::length(first.fwd), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(first.cross), 1.0f, 1e-5f);
        EXPECT_NEAR(double(m.terrain_pieces.size()), double(equator), equator * 0.1);
        expect_sound_layout(m, pole);
    }
}

TEST(TerrainLod, BuiltNeighboursSwitchLevelAtTheThreshold) {
    terrain_lod_model m = make_model();
    m.settings.low_terrain_dist = 300.0f;
    const vec3 viewer(0.0f, k_radius, 0.0f);
    m.PlanetLODUpdate(viewer);
    m.PlanetLODUpdate(viewer);  // changes nothing, and is not repeated: until the builds arrive
    for (auto& p : m.terrain_pieces) p->built = true;
    m.PlanetLODUpdate(viewer);
    int high = 0, renewed = 0;
    for (const auto& p : m.terrain_pieces) {
        high += !p->low;
        renewed += p->need_renew;
    }
    // Pieces whose expected centre (from some neighbour) lies nearer than 300.
    EXPECT_EQ(high, 29);
    EXPECT_EQ(renewed, high - 1);  // the first piece was high from the start
    // Moving away switches them back.
    for (auto& p : m.terrain_pieces) p->need_renew = false;
    m.settings.low_terrain_dist = 0.0f;
    m.PlanetLODUpdate(viewer);
    for (const auto& p : m.terrain_pieces) EXPECT_TRUE(p->low);
}

TEST(TerrainLod, RemovalAndNeighbourReachAreStrict) {
    terrain_lod_model m = make_model();
    m.settings.terrain_dist = 1000.0f;
    auto add = [&](const vec3& c) {
        auto p = std::make_unique<TerrainPiece>();
        p->center = c;
        p->fwd = {0, 0, 1};
        p->cross = {-1, 0, 0};
        p->size = 50.0f;
        TerrainPiece* raw = p.get();
        m.terrain_pieces.push_back(std::move(p));
        return raw;
    };
    TerrainPiece* stays = add({1000.0f, 0.0f, 0.0f});
    TerrainPiece* goes = add({0.0f, 1000.0625f, 0.0f});
    m.PlanetLODUpdate(vec3(0.0f));
    bool found_stay = false, found_gone = false;
    for (const auto& p : m.terrain_pieces) {
        found_stay |= p.get() == stays;
        found_gone |= p.get() == goes;
    }
    EXPECT_TRUE(found_stay);
    EXPECT_FALSE(found_gone);

    // Neighbour expected at centre + 100 along fwd; one exactly 50 from there is not it.
    terrain_lod_model n = make_model();
    auto piece = std::make_unique<TerrainPiece>();
    piece->center = {0, k_radius, 0};
    piece->fwd = {0, 0, 1};
    n.terrain_pieces.push_back(std::move(piece));
    auto other = std::make_unique<TerrainPiece>();
    other->center = {0, k_radius, 150.0f};
    n.terrain_pieces.push_back(std::move(other));
    EXPECT_EQ(n.CheckForNeighbours(*n.terrain_pieces[0], {0, 0, 1}), nullptr);
    n.terrain_pieces[1]->center.z = 149.99f;
    EXPECT_EQ(n.CheckForNeighbours(*n.terrain_pieces[0], {0, 0, 1}), n.terrain_pieces[1].get());
}

TEST(TerrainLod, CornersWeldOnlyWhenCloserThanHalfTheSize) {
    terrain_lod_model m = make_model();
    auto p = std::make_unique<TerrainPiece>();
    p->corners = {vec3(0, 0, 0), vec3(100, 0, 0), vec3(200, 0, 0), vec3(300, 0, 0)};
    m.terrain_pieces.push_back(std::move(p));
    TerrainPiece mine;
    mine.corners = {vec3(25.0f, 0, 0), vec3(124.99f, 0, 0), vec3(500, 0, 0), vec3(600, 0, 0)};
    m.GenPlane({}, {}, {}, 50.0f, true, &mine);
    EXPECT_EQ(mine.corners[0], vec3(25.0f, 0, 0));  // exactly 25 apart: kept
    EXPECT_EQ(mine.corners[1], vec3(100, 0, 0));    // welded
    EXPECT_TRUE(mine.low);
}

TEST(TerrainLod, ScriptedWalkCreatesAndRemovesAtTheEdges) {
    terrain_lod_model m = make_model();
    // Running at 10 units/s at 30 frames/s along a great circle for 60 s.
    const float step_angle = (10.0f / 30.0f) / k_radius;
    std::uint64_t peak = 0;
    vec3 viewer;
    for (int frame = 0; frame <= 1800; ++frame) {
        const float a = step_angle * float(frame);
        viewer = vec3(std::sin(a), std::cos(a), 0.0f) * k_radius;
        m.PlanetLODUpdate(viewer);
        for (auto& p : m.terrain_pieces) p->built = true;  // every piece built at once
        peak = std::max<std::uint64_t>(peak, m.terrain_pieces.size());
    }
    expect_sound_layout(m, viewer);
    // 600 units of walking sweep about 6 new rows of ~20 pieces in front and
    // drop as many behind.
    EXPECT_EQ(m.created_count - m.removed_count, m.terrain_pieces.size());
    EXPECT_GT(m.removed_count, 90u);
    EXPECT_LT(m.removed_count, 200u);
    EXPECT_LT(peak, 360u);
}

TEST(ColliderCut, KeepsOnlyWholeTriangles) {
    TerrainPiece p;
    p.built = true;
    // Two triangles of a unit quad at x 0..1, and a far one.
    p.originalVertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {100, 0, 0}};
    p.originalTriangles = {0, 1, 2, 2, 1, 3, 3, 4, 2};
    const cut_mesh cut = CreateColliderAtPoint(p, {0.5f, 0, 0.5f}, 1.0f);
    EXPECT_EQ(cut.vertices.size(), 4u);
    EXPECT_EQ(cut.triangles, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    // A radius that holds vertices but no whole triangle gives nothing to build.
    const cut_mesh thin = CreateColliderAtPoint(p, {0, 0, 0}, 0.99f);
    EXPECT_TRUE(thin.triangles.empty());
    std::vector<std::unique_ptr<TerrainPiece>> list;
    list.push_back(std::make_unique<TerrainPiece>(std::move(p)));
    EXPECT_FALSE(cut_collider(list, {0, 0, 0}, 0.99f).has_value());
    const auto whole = cut_collider(list, {0.5f, 0, 0.5f}, 1.0f);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->centre, vec3(0.5f, 0, 0.5f));
    // Unbuilt pieces are ignored.
    list[0]->built = false;
    EXPECT_FALSE(cut_collider(list, {0.5f, 0, 0.5f}, 1.0f).has_value());
    EXPECT_EQ(FindConnectedTriangles(list[0]->originalTriangles, std::vector<std::uint32_t>{0, 1, 2, 4}),
              (std::set<std::uint32_t>{0, 1, 2}));
}

TEST(ColliderCut, UpkeepThresholds) {
    const float d = 50.0f;
    using kind = collider_step::kind;
    struct step_case {
        std::vector<vec3> centres;
        kind want;
        size_t index;
    };
    const step_case cases[] = {
        {{}, kind::create, 0},
        {{{50.0f, 0, 0}}, kind::create, 0},  // exactly at the distance: neither removed nor near
        {{{50.01f, 0, 0}}, kind::remove, 0},
        {{{16.0f, 0, 0}}, kind::none, 0},
        {{{20.0f, 0, 0}, {60.0f, 0, 0}}, kind::remove, 1},
        {{{10.0f, 0, 0}, {60.0f, 0, 0}}, kind::none, 0},  // the walk stops at the near one
    };
    for (const auto& c : cases) {
        const collider_step s = decide_collider_step(c.centres, vec3(0.0f), d);
        EXPECT_EQ(s.action, c.want);
        if (c.want == kind::remove) {
            EXPECT_EQ(s.index, c.index);
        }
    }
}

}  // namespace
