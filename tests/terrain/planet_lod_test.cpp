#include "terrain/planet_lod.h"

#include <gtest/gtest.h>

#include "platform/jobs.h"
#include "platform/physics.h"
#include "terrain_fixture.h"

using platform::vec3;

namespace {

// The game's pool replaced for one test, the default one back after.
struct pool_of {
    explicit pool_of(int workers) { platform::set_job_workers(workers); }
    ~pool_of() { platform::set_job_workers(platform::job_pool::default_worker_count()); }
};

TEST(PlanetLodScene, BuildsAFewPiecesPerFrameInListOrderAndFadesThemIn) {
    const pool_of alone(0);
    terrain_scene t;
    t.put_viewer({0.2f, 1.0f, 0.1f}, 2.0f);
    t.lod->ForceLOD(true);
    const size_t pieces = t.lod->lod.terrain_pieces.size();
    ASSERT_GT(pieces, 200u);
    // New pieces arrive a few a frame, first in the list first.
    size_t built = 0;
    for (int i = 1; i <= 5; ++i) {
        t.frames(1);
        size_t now = 0;
        while (now < pieces && t.lod->lod.terrain_pieces[now]->built) ++now;
        for (size_t k = now; k < pieces; ++k) ASSERT_FALSE(t.lod->lod.terrain_pieces[k]->built) << k;
        EXPECT_LE(now - built, MeshGenerator::k_new_pieces_per_frame);
        built = now;
    }
    EXPECT_GE(built, MeshGenerator::k_new_pieces_per_frame);
    // The first built piece is the high one under the viewer, fading in.
    const TerrainPiece& first = *t.lod->lod.terrain_pieces[0];
    ASSERT_TRUE(first.built);
    EXPECT_EQ(first.originalVertices.size(), 400u);
    platform::mesh_renderer* rend = first.obj.get();
    ASSERT_NE(rend, nullptr);
    EXPECT_EQ(rend->get_material()->get_shader()->name(), k_shader_splat_hilight);
    EXPECT_NE(rend->owner().get<terrain_hilighter>(), nullptr);
    t.frames(15);  // 0.5 s after its build
    EXPECT_EQ(rend->get_material()->get_shader()->name(), k_shader_splat);
    EXPECT_EQ(rend->get_material()->get_float("_Alfa"), 1.0f);
    EXPECT_EQ(rend->owner().get<terrain_hilighter>(), nullptr);
    EXPECT_EQ(rend->get_material()->get_texture("_SplatTex"), first.splat.get());
    EXPECT_EQ(rend->get_material()->get_texture_scale("_RedTex"), platform::vec2(7.0f, 7.0f) * 1.0f);
}

TEST(PlanetLodScene, RebuildReplacesTexturesWithoutFadeAndSwitchesLevel) {
    const pool_of alone(0);
    terrain_scene t;
    t.put_viewer({1.0f, 0.0f, 0.0f}, 2.0f);
    t.lod->lod.settings.low_terrain_dist = 250.0f;
    t.lod->ForceLOD(true);
    t.frames(int(t.lod->lod.terrain_pieces.size()) + 2);  // everything built once
    // Pieces near the viewer have been switched to high and rebuilt (normal
    // shader at once); the old splats are gone, nothing else holds them.
    int high = 0;
    for (const auto& p : t.lod->lod.terrain_pieces) {
        if (p->low || p.get() == t.lod->lod.terrain_pieces[0].get()) continue;
        if (p->need_renew) continue;
        ++high;
        EXPECT_EQ(p->originalVertices.size(), 400u);
    }
    EXPECT_GT(high, 5);
    TerrainPiece& piece = *t.lod->lod.terrain_pieces[1];
    platform::weak<platform::texture2d> old_splat = piece.splat.get();
    piece.need_renew = true;
    t.frames(3);
    EXPECT_FALSE(old_splat);
    EXPECT_EQ(piece.obj->get_material()->get_shader()->name(), k_shader_splat);
    EXPECT_EQ(piece.obj->get_material()->get_texture("_SplatTex"), piece.splat.get());
}

TEST(PlanetLodScene, ColliderAppearsAfterTheFirstBuildAndHoldsABody) {
    terrain_scene t;
    platform::physics_world world(t.s);
    const vec3 up = platform::normalized(vec3(0.0f, 1.0f, 0.05f));
    t.put_viewer(up, 1.8f);
    t.lod->ForceLOD(true);
    EXPECT_TRUE(t.lod->colliders.empty());
    // The piece under the viewer comes from the workers; the upkeep of the
    // frame that installs it ran before it, the next one cuts.
    for (int frame = 0; frame < 300 && !t.lod->lod.terrain_pieces[0]->built; ++frame) {
        t.frames(1);
        ASSERT_TRUE(t.lod->colliders.empty());
    }
    t.frames(1);
    ASSERT_EQ(t.lod->colliders.size(), 1u);
    const ColliderData& c = t.lod->colliders[0];
    ASSERT_FALSE(c.meshes.empty());
    EXPECT_NEAR(glm::length(c.pos - t.lod->pos_on_terrain), 0.0f, 20.0f);
    // Standing still: no new colliders, ever.
    t.frames(30);
    EXPECT_EQ(t.lod->colliders_made, 1u);

    // A ball dropped from 10 above the ground lands on it.
    world.set_gravity(-up * 9.81f);
    const vec3 ground = t.gen->GetPointOnSphere(up, false);
    platform::object& ball = t.s.create("ball");
    ball.set_position(ground + up * 10.0f);
    ball.add<platform::sphere_collider>(0.5f);
    ball.add<platform::rigid_body>(1.0f);
    t.frames(120);
    EXPECT_NEAR(glm::length(ball.position() - ground), 0.5f, 0.6f);

    // Walking away removes the old collider and cuts a new one.
    t.put_viewer(platform::normalized(up + vec3(0.0012f, 0.0f, 0.0f)), 1.8f);
    t.frames(3);
    EXPECT_GE(t.lod->colliders_made, 2u);
    for (const ColliderData& d : t.lod->colliders) {
        EXPECT_LE(glm::length(d.pos - t.lod->pos_on_terrain), t.lod->lod.settings.collider_dist);
    }
}

TEST(PlanetLodScene, SwitchingOffLeavesNothingAndOnStartsAgain) {
    terrain_scene t;
    t.put_viewer({0.0f, 0.0f, 1.0f}, 2.0f);  // on the polar axis
    const size_t before = t.s.object_count();
    t.lod->ForceLOD(true);
    t.frames(10);
    EXPECT_GT(t.s.object_count(), before);
    t.lod->ForceLOD(false);
    EXPECT_TRUE(t.lod->lod.terrain_pieces.empty());
    EXPECT_TRUE(t.lod->colliders.empty());
    EXPECT_EQ(t.s.object_count(), before);
    t.lod->ForceLOD(true);
    ASSERT_FALSE(t.lod->lod.terrain_pieces.empty());
    EXPECT_FALSE(t.lod->lod.terrain_pieces[0]->low);
}

// Pieces re-levelled together change level in one frame, never some now
// and the rest later: no crack between two levels, whatever the workers do.
TEST(PlanetLodScene, ReLevelledPiecesShowTheirNewBuildsTogether) {
    const pool_of shared(4);
    terrain_scene t;
    t.put_viewer({1.0f, 0.0f, 0.0f}, 2.0f);
    t.lod->ForceLOD(true);
    for (int frame = 0; frame < 400 && t.gen->builds() < t.lod->lod.terrain_pieces.size(); ++frame)
        t.frames(1);
    std::vector<TerrainPiece*> group;
    std::vector<platform::weak<platform::texture2d>> old;
    // Away from the viewer: ground underfoot is built at once, not in groups.
    const float underfoot = t.lod->lod.settings.collider_dist + 1.5f * t.lod->lod.settings.terrain_piece_size;
    for (size_t i = 1; i < t.lod->lod.terrain_pieces.size() && group.size() < 5; ++i) {
        TerrainPiece& p = *t.lod->lod.terrain_pieces[i];
        if (glm::length(p.center - t.lod->pos_on_sphere) < 2.0f * underfoot) continue;
        ASSERT_TRUE(p.built);
        p.need_renew = true;
        group.push_back(&p);
        old.emplace_back(p.splat.get());
    }
    for (int frame = 0; frame < 200; ++frame) {
        t.frames(1);
        int renewed = 0;
        for (size_t i = 0; i < group.size(); ++i) renewed += !old[i] && !group[i]->need_renew;
        ASSERT_TRUE(renewed == 0 || renewed == 5) << renewed << " of 5 in frame " << frame;
        if (renewed == 5) return;
    }
    FAIL() << "the group never arrived";
}

// Which piece is installed on which frame is fixed in advance, so a replay
// is the same with no worker or with many, however fast they run.
TEST(PlanetLodScene, PiecesArriveOnTheSameFramesWithAnyNumberOfWorkers) {
    const auto arrivals = [](int workers) {
        const pool_of pool(workers);
        terrain_scene t;
        t.put_viewer({0.3f, 1.0f, -0.2f}, 2.0f);
        t.lod->lod.settings.low_terrain_dist = 300.0f;
        t.lod->ForceLOD(true);
        std::vector<std::uint64_t> builds;
        for (int frame = 0; frame < 40; ++frame) {
            t.frames(1);
            builds.push_back(t.gen->builds());
        }
        return builds;
    };
    const std::vector<std::uint64_t> alone = arrivals(0);
    EXPECT_GT(alone.back(), 100u);
    EXPECT_EQ(arrivals(1), alone);
    EXPECT_EQ(arrivals(8), alone);
}

TEST(PlanetLodScene, WithoutAViewerNothingIsPlaced) {
    terrain_scene t;
    t.lod->target.reset();
    t.s.destroy(*t.viewer);
    t.lod->ForceLOD(true);
    t.frames(40);
    EXPECT_TRUE(t.lod->lod.terrain_pieces.empty());
    EXPECT_EQ(t.gen->builds(), 0u);
}

}  // namespace
