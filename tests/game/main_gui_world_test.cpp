// The controller's world in a headless game: real planet bodies and the
// ground the start puts the player on, planet identifiers in the place
// reports, the star map opened and closed from the HUD with a tap that
// opens a system's info window, the system's trackers, and the item
// screens over the live save.
#include <gtest/gtest.h>

#include "game/surface_finder.h"
#include "game_fixture.h"
#include "items/item_screens.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "ship/space_station.h"
#include "terrain/planet_body.h"
#include "universe/gen_planets.h"
#include "universe/map_camera.h"
#include "universe/obj_id.h"

namespace {

class ControllerWorld : public ::testing::Test {
protected:
    temp_folder dir;
};

const PlanetData* record_of(main_gui& mg, const platform::object* o) {
    for (const PlanetData& p : mg.planet_generator()->planets_in_system)
        if (p.planet_obj.get() == o) return &p;
    return nullptr;
}

// The planet object under the character's ground.
const platform::object* standing_on(main_gui& mg) {
    const character* c = mg.GetCurPlayer();
    const planet_ground* g = c ? c->cur_planet.get() : nullptr;
    return g ? &g->owner() : nullptr;
}

}  // namespace

TEST_F(ControllerWorld, NewGameStandsOnTheRealGroundOfTheStartPlanet) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    for (const PlanetData& p : mg.planet_generator()->planets_in_system) {
        ASSERT_TRUE(p.planet_obj);
        EXPECT_NE(p.planet_obj->get<planet>(), nullptr) << p.planet_name << " is a plain sphere";
    }
    const platform::object* on = standing_on(mg);
    const PlanetData* rec = record_of(mg, on);
    ASSERT_NE(rec, nullptr);
    const surface_finder ground = surface_finder::of(*rec);
    ASSERT_NE(ground.body, nullptr);

    // The player and the ship stand on the terrain (or the sea), not on the
    // plain sphere: with relief of hundreds of units the two differ.
    const platform::vec3 player = mg.GetCurPlayer()->owner().position();
    const platform::vec3 ship = mg.GetCurSpaceship()->owner().position();
    EXPECT_NEAR(ground.HeightAbove(player), 0.0f, 0.5f);
    EXPECT_NEAR(ground.HeightAbove(ship), 0.0f, 0.5f);
    EXPECT_GT(rec->terrain_height, 1.0f);

    // The ground under them is dry and level enough to stand on.
    const platform::vec3 up = glm::normalize(ship - ground.center);
    const surface_point at = ground.GetPosOnPlanet(up);
    EXPECT_GT(glm::dot(at.normal, up), 0.8f);
    EXPECT_FALSE(ground.body->IsUnderwaterPoint(ship, 0.0f));
}

TEST_F(ControllerWorld, PlanetsCarryIdentifiersThatThePlaceReportUses) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    const platform::object* on = standing_on(mg);
    ASSERT_NE(on, nullptr);
    const obj_id* id = on->get<obj_id>();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->id.size(), 15u);
    ASSERT_EQ(mg.places_reported.size(), 1u);
    EXPECT_EQ(mg.places_reported[0], id->id);

    // Planets come first in hierarchy order, each before its own places.
    const auto& planets = mg.planet_generator()->planets_in_system;
    auto ids = mg.planet_generator()->PlanetsRoot().get_all_in_children<obj_id>(true);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(&ids.front()->owner(), planets.front().planet_obj.get());
}

TEST_F(ControllerWorld, StarMapOpensATappedSystemAndClosesBackToTheWorld) {
    headless_game g(dir.path());
    g.input.set_screen_size(1280, 720);
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    space_map* map = mg.star_map_view();
    ASSERT_NE(map, nullptr);

    mg.OpenSpaceMap();
    EXPECT_TRUE(mg.SpaceMapIsOpen());
    EXPECT_TRUE(mg.GetRoot(RootType::space_map)->active_self());
    EXPECT_FALSE(mg.GetRoot(RootType::space_system)->active_self());
    EXPECT_FALSE(mg.GetRoot(RootType::character_root)->active_self());
    EXPECT_FALSE(mg.panel("game/player_controls")->active_self());
    EXPECT_TRUE(mg.panel("game/space_map")->active_self());

    // The camera is over the current system; a tap on another one opens its window.
    const int cur = map->model().IndexOfSeed(mg.game_save->cur_system_seed);
    const space_system* here = map->SystemObject(cur);
    ASSERT_NE(here, nullptr);
    platform::object& cam_obj = map->Camera()->owner();
    EXPECT_NEAR(cam_obj.position().x, here->owner().position().x, 1e-3f);
    EXPECT_NEAR(cam_obj.position().z, here->owner().position().z, 1e-3f);
    g.frame();
    const platform::camera* cam = cam_obj.get<platform::camera>();
    const platform::ivec2 screen(1280, 720);
    space_system* target = nullptr;
    platform::vec3 px{0.0f};
    for (int i = 0; i < static_cast<int>(map->model().systems().size()) && !target; ++i) {
        space_system* ss = map->SystemObject(i);
        if (!ss || i == cur || !ss->owner().active_in_hierarchy()) continue;
        px = cam->world_to_screen_point(platform::dvec3(ss->owner().position()), screen);
        if (px.z > 0.0f && px.x > 100 && px.x < 1180 && px.y > 100 && px.y < 620) target = ss;
    }
    ASSERT_NE(target, nullptr) << "no other system in view";
    g.input.inject_touch(1, platform::touch_phase::began, px.x / 1280.0f, 1.0f - px.y / 720.0f);
    g.frame();
    g.input.inject_touch(1, platform::touch_phase::ended);
    g.frame();
    EXPECT_EQ(mg.SelectedSystem(), target);
    ASSERT_TRUE(mg.temp_space_system);
    EXPECT_EQ(mg.temp_space_system->seed, target->info.seed);

    mg.CloseSpaceMap();
    EXPECT_FALSE(mg.SpaceMapIsOpen());
    EXPECT_EQ(mg.SelectedSystem(), nullptr);
    EXPECT_FALSE(mg.temp_space_system);
    EXPECT_FALSE(mg.GetRoot(RootType::space_map)->active_self());
    EXPECT_TRUE(mg.GetRoot(RootType::space_system)->active_self());
    EXPECT_TRUE(mg.GetRoot(RootType::character_root)->active_self());
    EXPECT_TRUE(mg.panel("game/player_controls")->active_self());
    EXPECT_FALSE(mg.panel("game/ship_controls")->active_self());

    // The world camera never draws the map's layer; the chunks measure from the map camera.
    const platform::camera* world_cam = mg.GetCurCamera()->get<platform::camera>();
    ASSERT_NE(world_cam, nullptr);
    EXPECT_EQ(world_cam->culling_mask & platform::layer_bit(k_map_layer), 0u);
    for (distance_active* d : map->owner().get_all_in_children<distance_active>(true))
        EXPECT_EQ(d->target.get(), &cam_obj);
}

TEST_F(ControllerWorld, TrackersMarkTheSystemTheShipAndTheTaskTarget) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    const trackers_manager& t = mg.trackers;
    EXPECT_EQ(t.count(TrackerType::ship), 1);
    EXPECT_EQ(t.count(TrackerType::planet), int(mg.planet_generator()->planets_in_system.size()));
    EXPECT_EQ(t.count(TrackerType::space_station),
              int(mg.owner_scene().find_all<space_station>(true).size()));
    EXPECT_TRUE(t.shown(TrackerType::ship));  // on foot
    for (const tracker& tr : t.trackers()) EXPECT_TRUE(tr.target) << tr.label;

    platform::object& npc = mg.owner_scene().create("npc");
    mg.CreateTaskTracker(platform::weak<platform::object>(&npc));
    mg.CreateTaskTracker(platform::weak<platform::object>(&npc));
    EXPECT_EQ(t.count(TrackerType::target), 1);
    mg.ClearMissionTracker();
    EXPECT_EQ(t.count(TrackerType::target), 0);

    // The star map hides them all; boarding hides the ship's.
    mg.OpenSpaceMap();
    EXPECT_FALSE(t.active());
    mg.CloseSpaceMap();
    EXPECT_TRUE(t.active());
    mg.GoToShip(*mg.GetCurSpaceship());
    EXPECT_FALSE(t.shown(TrackerType::ship));
    EXPECT_EQ(t.count(TrackerType::ship), 1);
}

TEST_F(ControllerWorld, ItemScreensFollowTheInventoryOfTheRunningGame) {
    headless_game g(dir.path());
    // Before the world exists there is nothing to show.
    g.mg->OpenInventory();
    EXPECT_EQ(g.mg->ItemScreens(), nullptr);
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    mg.OpenCraftingList();
    ASSERT_NE(mg.ItemScreens(), nullptr);
    EXPECT_TRUE(mg.ItemScreens()->any_open());
    mg.CloseInventory();
    EXPECT_FALSE(mg.ItemScreens()->any_open());
    mg.OpenTechTree();
    EXPECT_TRUE(mg.ItemScreens()->any_open());
    // The map covers everything: no item screen opens behind it.
    mg.CloseInventory();
    mg.OpenSpaceMap();
    mg.OpenInventory();
    EXPECT_FALSE(mg.ItemScreens()->any_open());
}
