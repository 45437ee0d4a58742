// The star map in the scene: layout, chunk thinning, camera, picking, routes, sky.
#include <gtest/gtest.h>

#include <cmath>

#include "fakes/recording_saves.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "universe/map_camera.h"
#include "universe/obj_id.h"
#include "universe/space_map.h"
#include "universe_fixture.h"

namespace {

// Sets up a scene with the world's render settings and a star map over the shipped universe, and
// serves as the ship's warp range itself. The usual course of a test is init, then injected input
// or camera moves, then a frame, then checks on the scene objects. Construction and init are
// separate so that a test can change settings or add physics before the map is built.
class StarMapView : public ::testing::Test, public warp_range {
protected:
    StarMapView() {
        input.set_screen_size(800, 600);
        // Created before the map on purpose: the sky test relies on the world's settings standing
        // first in the scene.
        rs = &scene.create("settings").add<platform::render_settings>();
        rs->sky.star_density = 0.0f;
        map = &scene.create("space_map").add<space_map>();
        map->settings = shipped_universe().map;
        map->data = &shipped_universe().generator;
        map->input = &input;
        // Differs from the world's density of zero, so a rendered frame tells which of the two
        // skies was used.
        map->map_sky.star_density = 0.5f;
    }

    // A fixed reach, so the map does not need a real ship.
    float GetCurShipVarpDist() const override { return 3.0f; }

    // The map over a save whose current system is the map's first.
    void init() {
        // Records the index of each picked system in order; the tap test reads both how many picks
        // there were and which.
        map->on_pick = [this](space_system& s) { opened.push_back(s.index); };
        map->Init(saves, *this);
        // Can only be set after Init, because the seed comes from the model that Init builds. The
        // map sees the value since the fake saves object points at this same save.
        save.cur_system_seed = map->model().systems()[0].info.seed;
    }

    // Runs one frame at 30 per second unless told otherwise. Input is injected before the call, so
    // that the step inside it reacts to it.
    void frame(float dt = 1.0f / 30.0f) {
        input.begin_frame();
        scene.step(dt);
    }

    platform::scene scene;
    platform::input_state input;
    platform::render_settings* rs = nullptr;
    space_map* map = nullptr;
    std::vector<int> opened;
    GameSave save;
    // Holds the address of the save above, which therefore has to be declared first and outlive
    // it.
    recording_saves saves{&save};
};

TEST_F(StarMapView, LayoutMirrorsTheModel) {
    init();
    platform::object* systems = map->owner().find_child("systems");
    ASSERT_NE(systems, nullptr);
    ASSERT_EQ(systems->children().size(), 25u);
    for (int i = 0; i < 25; ++i) {
        platform::object* chunk = systems->children()[static_cast<size_t>(i)];
        EXPECT_EQ(chunk->name(), "Chunk_" + std::to_string(i));
        // The chunk objects stand in model order, so index i means the same chunk in the scene and
        // in the model.
        EXPECT_EQ(chunk->position(), map->model().chunks()[static_cast<size_t>(i)].position);
        platform::object* root = chunk->find_child("root");
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->children().size(), 4u);
        // A distance of 6 takes in the diagonal neighbours at about 5.66 but not the next row at
        // 8, which gives the nine chunks expected in the default view test.
        EXPECT_FLOAT_EQ(chunk->get<distance_active>()->distance, 6.0f);
    }
    for (int i = 0; i < 100; ++i) {
        const space_system* ss = map->SystemObject(i);
        ASSERT_NE(ss, nullptr);
        const star_system& sys = map->model().systems()[static_cast<size_t>(i)];
        EXPECT_EQ(ss->owner().position(), sys.position);
        EXPECT_EQ(ss->owner().get<obj_id>()->id, sys.id);
        EXPECT_EQ(ss->info.seed, sys.info.seed);
    }
    map_camera* cam = map->Camera();
    ASSERT_NE(cam, nullptr);
    // These are the model's pan limit of 20 with either sign.
    EXPECT_EQ(cam->min_length, -20.0f);
    EXPECT_EQ(cam->max_length, 20.0f);
}

TEST_F(StarMapView, ChunksFarFromTheCameraAreHiddenAndSearchesStillSeeThem) {
    init();
    map->Camera()->MoveToSystem({0, 0, 0});
    // Chunks are shown or hidden during a step, so a frame has to pass after each camera move
    // before the flags are read.
    frame();
    EXPECT_TRUE(map->Chunk(0)->find_child("root")->active_self());
    // Chunk 24 is about 22.6 away from here. Only the "root" child is switched off, not the chunk
    // object itself.
    EXPECT_FALSE(map->Chunk(24)->find_child("root")->active_self());
    map->Camera()->MoveToSystem({16, 0, 16});
    frame();
    EXPECT_FALSE(map->Chunk(0)->find_child("root")->active_self());
    EXPECT_TRUE(map->Chunk(24)->find_child("root")->active_self());
    // A system in a hidden chunk is still found.
    const auto found = map->GetSpaceSystemBySeed(map->model().systems()[0].info.seed);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->system, 0);
}

TEST_F(StarMapView, CameraPansClampsAtTheEdgeAndKeepsItsHeight) {
    init();
    map_camera* cam = map->Camera();
    // One unit short of the edge at 20, so the drag is sure to run past it.
    cam->MoveToSystem({19, 0, 0});
    const float height = cam->owner().position().y;
    // One finger dragging left moves the camera right (+x).
    input.inject_touch(0, platform::touch_phase::began, 0.5f, 0.5f);
    frame();
    float x = 0.5f;
    // Thirty steps of 0.02 move the finger by 0.6 of the screen width in all.
    for (int i = 0; i < 30; ++i) {
        x -= 0.02f;
        input.inject_touch(0, platform::touch_phase::moved, x, 0.5f);
        frame();
        EXPECT_EQ(cam->owner().position().y, height);
    }
    EXPECT_EQ(cam->owner().position().x, 20.0f);  // at the edge
    EXPECT_GT(cam->target_pos.x, 20.0f);          // the target is not clamped
    // The distance the target ran past the edge; dragging back has to use this up first.
    const float beyond = cam->target_pos.x - 20.0f;

    // A finger resting still stops the camera at once.
    input.inject_touch(0, platform::touch_phase::stationary, x, 0.5f);
    frame();
    const platform::vec3 target = cam->target_pos;
    frame();
    // Compared with the target after the frame that took in the resting finger, so even the first
    // frame at rest must add no glide.
    EXPECT_EQ(cam->target_pos, target);

    // Dragging back: the camera leaves the edge only once the overshoot is undone.
    int frames_at_edge = 0;
    // The steps back are 0.005, a quarter of those going out, so undoing the overshoot takes more
    // than one frame. The cap of 200 ends the loop if the camera never leaves the edge, and the
    // check on the target then fails.
    while (cam->owner().position().x == 20.0f && frames_at_edge < 200) {
        x += 0.005f;
        input.inject_touch(0, platform::touch_phase::moved, x, 0.5f);
        frame();
        ++frames_at_edge;
    }
    EXPECT_GT(frames_at_edge, 1);
    EXPECT_LT(cam->target_pos.x, 20.0f);
    EXPECT_GT(beyond, 0.0f);

    // A lifted finger stops it in the next frame.
    input.inject_touch(0, platform::touch_phase::ended);
    frame();
    frame();
    // Taken two frames after the finger was lifted, when the camera must already stand still.
    const platform::vec3 rest = cam->owner().position();
    frame();
    EXPECT_EQ(cam->owner().position(), rest);
    EXPECT_EQ(rest.y, height);
}

TEST_F(StarMapView, WheelZoomsByViewAngleNotHeight) {
    init();
    map_camera* cam = map->Camera();
    platform::camera* c = cam->owner().get<platform::camera>();
    const float fov = c->fov;
    const float height = cam->owner().position().y;
    input.inject_wheel({0, 2});
    frame();
    EXPECT_LT(c->fov, fov);
    // Far more wheel than needed, so the angle has to stop exactly at the maximum and not pass it.
    for (int i = 0; i < 50; ++i) {
        input.inject_wheel({0, -3});
        frame();
    }
    EXPECT_EQ(c->fov, cam->max_fov);
    EXPECT_EQ(cam->owner().position().y, height);

    // Spreading two fingers zooms in; the height still holds.
    input.inject_touch(0, platform::touch_phase::began, 0.45f, 0.5f);
    input.inject_touch(1, platform::touch_phase::began, 0.55f, 0.5f);
    // This frame takes in the starting gap of 0.10 between the fingers. The next one sees 0.30,
    // and the growth narrows the view from the maximum reached above.
    frame();
    input.inject_touch(0, platform::touch_phase::moved, 0.35f, 0.5f);
    input.inject_touch(1, platform::touch_phase::moved, 0.65f, 0.5f);
    frame();
    EXPECT_LT(c->fov, cam->max_fov);
    EXPECT_EQ(cam->owner().position().y, height);
}

TEST_F(StarMapView, TapOnASystemOpensItsInfo) {
    // Gives the scene a physics world, so the pick has something to cast against; the next test
    // does without one.
    platform::physics_world physics(scene);
    init();
    const int target = 5;
    const platform::vec3 at = map->model().systems()[static_cast<size_t>(target)].position;
    map->Camera()->MoveToSystem(at);
    frame();
    // The camera looks straight down on the system: it is at the screen centre.
    input.inject_touch(0, platform::touch_phase::began, 0.5f, 0.5f);
    frame();
    // Exactly one pick for one touch; the size has to be asserted before the first entry is read.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], target);
    // Moving or resting fingers do not pick again.
    input.inject_touch(0, platform::touch_phase::moved, 0.51f, 0.5f);
    frame();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(StarMapView, PickWithoutPhysicsUsesTheMarkers) {
    init();
    const platform::vec3 at = map->model().systems()[33].position;
    map->Camera()->MoveToSystem(at);
    frame();
    // The pixel (400, 300) is the centre of an 800 by 600 view, right where the camera was moved
    // over system 33.
    const space_system* ss = map->Pick({400.0f, 300.0f}, {800, 600});
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->index, 33);
}

TEST_F(StarMapView, RouteLineFollowsTheIdentifiers) {
    init();
    auto* line = map->owner().get<platform::line_renderer>();
    ASSERT_NE(line, nullptr);
    const auto& s = map->model().systems();
    map->SetSpacePath(std::vector<std::string>{s[0].id, "unknown", s[7].id});
    // The unknown identifier still takes up a point, so three names give three points and the last
    // keeps its index of 2.
    ASSERT_EQ(line->points.size(), 3u);
    EXPECT_NEAR(line->points[0].x, s[0].position.x, 1e-5f);
    EXPECT_NEAR(line->points[0].z, s[0].position.z, 1e-5f);
    EXPECT_NEAR(line->points[1].x, 0.0f, 1e-5f);  // unknown: the origin
    EXPECT_NEAR(line->points[2].z, s[7].position.z, 1e-5f);
    // No path clears the line, so an old route does not stay on the map.
    map->SetSpacePath(std::nullopt);
    EXPECT_TRUE(line->points.empty());
}

TEST_F(StarMapView, MapSkyIsTheOneDrawnWhileShownAndTheWorldsComesBackUntouched) {
    // The world's settings come first in the scene and carry a planet's fog,
    // so the renderer would pick them unless the map takes over.
    rs->fog.enabled = true;
    rs->fog.density = 0.2f;
    init();
    // Draws nothing, but keeps the settings of the last frame, which is what the checks read.
    auto gfx = platform::make_null_renderer({800, 600});
    map->Show(true);
    gfx->render(scene);
    EXPECT_EQ(gfx->last_frame().sky.star_density, 0.5f);
    EXPECT_FALSE(gfx->last_frame().fog.enabled);
    EXPECT_TRUE(map->owner().active_self());

    // Whatever the world sets meanwhile is what it shows after the map.
    rs->sky.star_density = 0.25f;
    map->Show(false);
    gfx->render(scene);
    EXPECT_FALSE(map->owner().active_self());
    // The world's settings component must be enabled again, or its sky and fog would stay off
    // after the map closes.
    EXPECT_TRUE(rs->enabled());
    EXPECT_EQ(gfx->last_frame().sky.star_density, 0.25f);
    EXPECT_TRUE(gfx->last_frame().fog.enabled);
    EXPECT_EQ(rs->fog.density, 0.2f);
}

TEST_F(StarMapView, ShowingTheMapRingsTheCurrentSystem) {
    init();
    map->Show(true);
    const platform::object* ring = map->CurrentSystemRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->active_in_hierarchy());
    // System 0 is the current one because init put its seed in the save.
    const platform::vec3 at = map->model().systems()[0].position;
    EXPECT_NEAR(ring->position().x, at.x, 1e-5f);
    EXPECT_NEAR(ring->position().z, at.z, 1e-5f);
    // It belongs to the system, so it hides with the system's chunk.
    EXPECT_TRUE(ring->is_descendant_of(map->SystemObject(0)->owner()));
}

TEST_F(StarMapView, DefaultViewShowsTheWholeBlockAroundAChunk) {
    init();
    map_camera* cam = map->Camera();
    const platform::camera* c = cam->owner().get<platform::camera>();
    // Chunk 12 has neighbours on all sides; a chunk at the border would show fewer than nine.
    cam->MoveToSystem(map->model().chunks()[12].position);  // the middle chunk
    frame();
    int shown = 0;
    for (int i = 0; i < 25; ++i) {
        // Only systems in visible chunks have to fit on the screen; the hidden ones are not drawn.
        if (!map->Chunk(i)->find_child("root")->active_self()) continue;
        ++shown;
        for (const int index : map->model().chunks()[static_cast<size_t>(i)].systems) {
            const platform::vec3 p = c->world_to_screen_point(
                platform::dvec3(map->model().systems()[static_cast<size_t>(index)].position), {1280, 720});
            // Points behind the camera could also land within the screen bounds, so the depth is
            // checked along with x and y.
            EXPECT_GT(p.z, 0.0f);
            EXPECT_TRUE(p.x >= 0.0f && p.x <= 1280.0f && p.y >= 0.0f && p.y <= 720.0f)
                << "system " << index << " of chunk " << i << " is off screen";
        }
    }
    EXPECT_EQ(shown, 9);  // the chunk and its eight neighbours
}

TEST(DirectWarp, EqualityIsAllowedUnlikeARouteHop) {
    // The offsets 3 and 4 make the distance exactly 5, which a float holds without rounding, so
    // the equality case is a true one.
    const platform::vec3 a(0, 0, 0), b(3, 0, 4);
    EXPECT_EQ(DirectWarpOffer(a, b, true, 5.0f), warp_offer::warp);
    EXPECT_EQ(DirectWarpOffer(a, b, true, 4.99f), warp_offer::far);
    EXPECT_EQ(DirectWarpOffer(a, b, false, 100.0f), warp_offer::no_varp);
    const std::vector<path_node> pair = {{a, "A"}, {b, "B"}};
    EXPECT_FALSE(GetPathIDs(pair, 0, 1, 5.0f));  // the hop needs strictly less
}

TEST(DirectWarp, ExactlyAtTheReachMovesAHairBeyondIsFar) {
    const platform::vec3 from(12.5f, 0.0f, -7.25f);
    for (const platform::vec3 to :
         {platform::vec3(15.0f, 0.0f, 1.0f), platform::vec3(-3.3f, 0.0f, 0.7f),
          platform::vec3(12.5f, 0.0f, -1.25f), platform::vec3(40.1f, 0.0f, 22.9f)}) {
        // Measured with the same function and types as a plain distance check, and nextafter then
        // gives the largest float below it. A check on squared lengths could round differently and
        // fail at this limit.
        const float d = glm::distance(from, to);
        EXPECT_EQ(DirectWarpOffer(from, to, true, d), warp_offer::warp) << d;
        EXPECT_EQ(DirectWarpOffer(from, to, true, std::nextafter(d, 0.0f)), warp_offer::far) << d;
        EXPECT_EQ(DirectWarpOffer(from, to, false, d * 2.0f), warp_offer::no_varp) << d;
    }
}

TEST(DirectWarp, ReachableListIsNearestFirstAndLeavesOutTheCurrentSystem) {
    std::vector<star_system> s(5);
    s[0].position = {0, 0, 0};
    s[1].position = {5, 0, 0};
    s[2].position = {0, 0, 2};
    s[3].position = {0, 0, -5};  // as far as 1: map order breaks the tie
    s[4].position = {6, 0, 0};   // beyond the reach
    // The distances from system 0 are 5, 2, 5 and 6. System 2 leads, 1 and 3 sit exactly at the
    // reach and are kept, and 4 drops out.
    EXPECT_EQ(ReachableSystems(s, 0, 5.0f), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(ReachableSystems(s, 0, 1.0f), std::vector<int>{});
    // A current system of -1, meaning none, gives an empty list and not a search from some default
    // place.
    EXPECT_EQ(ReachableSystems(s, -1, 100.0f), std::vector<int>{});
}

}  // namespace
