#include "terrain/planet_lod.h"

#include <gtest/gtest.h>

#include "platform/physics.h"
#include "terrain_fixture.h"

using platform::vec3;

namespace {

TEST(PlanetLodScene, BuildsOnePiecePerFrameAndFadesThemIn) {
    terrain_scene t;
    t.put_viewer({0.2f, 1.0f, 0.1f}, 2.0f);
    t.lod->ForceLOD(true);
    const size_t pieces = t.lod->lod.terrain_pieces.size();
    ASSERT_GT(pieces, 200u);
    for (int i = 1; i <= 5; ++i) {
        t.frames(1);
        EXPECT_EQ(t.gen->builds(), std::uint64_t(i));
    }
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
    t.frames(1);  // builds the piece under the viewer; the upkeep ran before it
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

// World generation gives the same ground on every device, so one planet and
// one viewer give exactly these pieces and this much queue work.
TEST(PlanetLodScene, GoldenFirstUpdateAndBuildsUntilSettled) {
    terrain_scene t;
    t.put_viewer({0.2f, 1.0f, 0.1f}, 2.0f);
    t.lod->ForceLOD(true);
    auto count_high = [&] {
        size_t high = 0;
        for (const auto& p : t.lod->lod.terrain_pieces) high += !p->low;
        return high;
    };
    // The first update: the high piece under the viewer and the low rest.
    EXPECT_EQ(t.lod->lod.created_count, 317u);
    EXPECT_EQ(t.lod->lod.terrain_pieces.size(), 317u);
    EXPECT_EQ(count_high(), 1u);
    auto settled = [&] {
        for (const auto& p : t.lod->lod.terrain_pieces)
            if (!p->built || p->need_renew) return false;
        return true;
    };
    int frames = 0;
    while (!settled() && frames < 5000) {
        t.frames(1);
        ++frames;
    }
    // One build per frame: each of the 317 pieces once, then once more each of
    // the 315 that turn high when their neighbours are built.
    ASSERT_TRUE(settled());
    EXPECT_EQ(t.gen->builds(), 632u);
    EXPECT_EQ(frames, 632);
    EXPECT_EQ(t.lod->lod.terrain_pieces.size(), 317u);
    EXPECT_EQ(count_high(), 316u);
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
