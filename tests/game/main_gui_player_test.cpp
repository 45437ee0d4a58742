// The controller on foot: the character it spawns stands and walks on the
// planet it is given, boarding removes it and leaving the ship makes it
// again, the save keeps where it walked, and the planet-information panel
// gets the system's planets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game_fixture.h"
#include "hud/natification_service.h"
#include "hud/settings.h"
#include "items/inventory.h"
#include "platform/physics.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/character_motor.h"
#include "player/planet_ground.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "player/tool.h"
#include "save/save_file.h"
#include "terrain/planet_body.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"
#include "universe/mineral_objects.h"
#include "universe/obj_id.h"
#include "universe/planet_info.h"
#include "universe/scan_objects.h"

namespace {

class OnFoot : public ::testing::Test {
protected:
    temp_folder dir;
};

// How far the terrain's collider may lie from its exact surface.
constexpr float k_ground_tolerance = 0.1f;

float height_above(const character& c) {
    planet_ground& g = *c.cur_planet.get();
    return glm::length(c.owner().position() - g.center()) - glm::length(g.GetPosOnSphere(c.owner().up()));
}

TEST_F(OnFoot, TheCharacterStandsWalksAndIsSavedWhereItWalked) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    character* c = mg.GetCurPlayer();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->cur_planet.get(), nullptr);
    EXPECT_EQ(mg.GetPlayer(), &c->owner());
    EXPECT_EQ(c->cur_tool.get() != nullptr, true);  // the crafter of the tool inventory
    const camera_mover& rig = *mg.GetCurCamera()->get<camera_mover>();
    EXPECT_EQ(rig.target(), c->camera_target());
    EXPECT_TRUE(rig.locked());

    // The terrain holds it up: it settles on the surface and stays. The
    // collider is cut from the drawn level of detail, whose triangles lie
    // some centimetres off the exact surface.
    g.seconds(2.0f);
    EXPECT_NEAR(height_above(*c), 0.0f, k_ground_tolerance);
    EXPECT_FALSE(c->fall_on_ground);
    const platform::vec3 rest = c->owner().position();
    g.seconds(1.0f);
    EXPECT_LT(glm::distance(c->owner().position(), rest), 0.01f);

    // W walks it along the curve, still on the ground.
    g.input.inject_key("W", true);
    g.seconds(2.0f);
    g.input.inject_key("W", false);
    g.seconds(0.5f);
    EXPECT_GT(glm::distance(c->owner().position(), rest), 4.0f);
    EXPECT_NEAR(height_above(*c), 0.0f, k_ground_tolerance);
    EXPECT_LT(
        platform::angle(c->owner().up(), glm::normalize(c->owner().position() - c->cur_planet->center())),
        2.0f);

    // Z writes the pose it walked to.
    g.seconds(3.0f);  // past the cooldown of any save at the start
    g.press_key(platform::key::z);
    save::load_result r = save::save_file(dir.path()).LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded) << r.error;
    ASSERT_TRUE(r.game->player_data && r.game->player_data->position);
    EXPECT_LT(glm::distance(r.game->player_data->position->GetPos(), c->owner().position()), 0.01f);
    EXPECT_GT(glm::distance(r.game->player_data->position->GetPos(), rest), 4.0f);
}

TEST_F(OnFoot, StandsOnTheRealTerrainAndOnAPlainSphereWithoutBodies) {
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        character* c = g.mg->GetCurPlayer();
        ASSERT_NE(c, nullptr);
        const auto* ground = dynamic_cast<const terrain_ground*>(c->cur_planet.get());
        ASSERT_NE(ground, nullptr);
        EXPECT_NE(ground->body(), nullptr);
        // The planet's resources are the session's: minerals it can mine.
        EXPECT_TRUE(ground->body()->hooks.make_resource);
        EXPECT_TRUE(ground->body()->hooks.add_damage);
    }
    // Without bodies (a terrain preset that did not load) the planets are
    // plain spheres, which get a collider and a ground of their own.
    std::filesystem::remove_all(dir.path() / "save.sav");
    headless_game g(dir.path());
    g.mg->planet_generator()->body_factory = {};
    ASSERT_TRUE(g.start());
    character* c = g.mg->GetCurPlayer();
    ASSERT_NE(c, nullptr);
    const auto* ground = dynamic_cast<const sphere_ground*>(c->cur_planet.get());
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(ground->owner().get<platform::sphere_collider>(), nullptr);
    g.seconds(2.0f);
    EXPECT_NEAR(height_above(*c), 0.0f, 0.05f);
    EXPECT_TRUE(c->motor()->grounded());
}

// The app's start screen leaves a camera behind (switched off): the planet
// under the character still builds its terrain and collider around the
// player's view, so walking away from the start keeps ground underfoot.
TEST_F(OnFoot, WalksOnTheTerrainAwayFromTheStartBehindTheStartScreen) {
    headless_game g(dir.path(), true);
    ASSERT_TRUE(g.start());
    character* c = g.mg->GetCurPlayer();
    ASSERT_NE(c, nullptr);
    g.seconds(1.0f);
    const platform::vec3 start = c->owner().position();
    g.input.inject_key("W", true);
    for (int i = 0; i < 30 * 4; ++i) {
        g.frame();
        ASSERT_FALSE(c->fall_on_ground) << "fell through the terrain after " << i << " frames";
    }
    g.input.inject_key("W", false);
    g.seconds(0.5f);
    EXPECT_GT(glm::distance(c->owner().position(), start), 12.0f);
    EXPECT_NEAR(height_above(*c), 0.0f, k_ground_tolerance);
    EXPECT_TRUE(c->motor()->grounded());
}

// Turns the character's view onto `p`: the heading, and the pitch too when
// asked (the rig catches up over the next frames).
// Puts the character, standing, `above` over the surface in direction `dir`
// from the planet's centre, at rest, and lets the ground there build.
void carry_to(headless_game& g, character& c, const platform::vec3& dir, float above = 1.0f) {
    planet_ground& ground = *c.cur_planet.get();
    const platform::vec3 up = platform::normalized(dir);
    const platform::vec3 p = ground.center() + ground.GetPosOnSphere(up) + up * above;
    const platform::quat rot = platform::from_to_rotation(c.owner().up(), up) * c.owner().rotation();
    c.owner().set_position_and_rotation(p, rot);
    if (platform::rigid_body* b = c.body()) b->set_velocity(platform::vec3(0.0f));
    if (auto* w = platform::physics_world::of(*g.scene)) w->sync_transforms();
    g.seconds(3.0f);
}

void face(character& c, const platform::object& rig, const platform::vec3& p, bool pitch) {
    const platform::vec3 l = c.owner().find("camera_yaw")->inverse_transform_direction(p - rig.position());
    const float yaw = std::atan2(l.x, l.z) * platform::k_rad_to_deg;
    const float up = -std::atan2(l.y, std::sqrt(l.x * l.x + l.z * l.z)) * platform::k_rad_to_deg;
    c.Look(yaw, pitch ? up - c.pitch() : 0.0f);
}

// The session's hooks give the real planet its minerals: the player walks
// to the nearest one over the terrain and mines it with F.
TEST_F(OnFoot, MinesAMineralOfTheRealPlanet) {
    headless_game g(dir.path(), true);
    ASSERT_TRUE(g.start());
    g.seconds(1.0f);
    character& c = *g.mg->GetCurPlayer();
    const platform::object& rig = *g.mg->GetCurCamera();
    const planet& body = *dynamic_cast<const terrain_ground&>(*c.cur_planet).body();
    platform::weak<platform::object> target;
    PlanetResourceObject found;
    for (const PlanetResourceObject& r : body.planet_mineral_objs) {
        if (r.res_type != ResourseObjectType::raw || !r.obj) continue;
        // Chemical rocks want a suit module the new game does not have.
        const mineral* rock = r.obj->get_in_children<mineral>();
        if (!rock || !rock->CanWork()) continue;
        if (!target || glm::distance(r.obj->position(), c.owner().position()) <
                           glm::distance(target->position(), c.owner().position())) {
            target = r.obj;
            found = r;
        }
    }
    ASSERT_TRUE(target) << "no mineral on the start planet";
    // A deposit is a group of rocks under one marker; the tool works one rock.
    ASSERT_NE(target->get<mineral_empty_cheker>(), nullptr);
    const mineral* rock = target->get_in_children<mineral>();
    ASSERT_NE(rock, nullptr);
    target = &rock->owner();
    const int before = g.mg->GetInventoryObj()->FindRawMaterialCount(found.raw_material, 0, false);

    // Carried to 12 m off (trees stand in the way of a long walk), then on foot.
    {
        const platform::vec3 centre = body.center();
        const platform::vec3 up = platform::normalized(target->position() - centre);
        const platform::vec3 from = platform::normalized(c.owner().position() - target->position());
        const platform::vec3 off = platform::normalized(from - up * glm::dot(from, up));
        carry_to(g, c, platform::normalized(target->position() + off * 12.0f - centre));
    }
    g.input.inject_key("W", true);
    for (int i = 0; i < 30 * 90 && glm::distance(target->position(), c.owner().position()) > 5.0f; ++i) {
        face(c, rig, target->position(), false);
        g.frame();
        ASSERT_FALSE(c.fall_on_ground) << "fell through the terrain after " << i << " frames";
    }
    g.input.inject_key("W", false);
    g.seconds(0.5f);
    ASSERT_LT(glm::distance(target->position(), c.owner().position()), 6.0f);
    for (int i = 0; i < 4; ++i) {
        face(c, rig, target->position() + target->up(), true);
        g.seconds(0.5f);
    }
    g.input.inject_key("F", true);
    g.seconds(6.0f);
    g.input.inject_key("F", false);
    g.frame();
    EXPECT_FALSE(target) << "the mineral is still standing";
    EXPECT_EQ(g.mg->GetInventoryObj()->FindRawMaterialCount(found.raw_material, 0, false),
              before + found.count);
}

// A new game's player travels to the nearest special place of the start
// planet (carried most of the way: it lies kilometres off), walks the last
// stretch with W, and is greeted by the place's banner; the task manager
// hears the arrival and the lamps of the place come on.
TEST_F(OnFoot, WalkingToTheNearestSpecialPlaceShowsItsBanner) {
    headless_game g(dir.path(), true);
    ASSERT_TRUE(g.start());
    character& c = *g.mg->GetCurPlayer();
    const platform::object& rig = *g.mg->GetCurCamera();
    const planet& body = *dynamic_cast<const terrain_ground&>(*c.cur_planet).body();
    platform::weak<platform::object> place;
    for (const PlanetObject& po : body.planet_data.planet_objects) {
        if (po.obj && (!place || glm::distance(po.obj->position(), c.owner().position()) <
                                     glm::distance(place->position(), c.owner().position())))
            place = po.obj;
    }
    ASSERT_TRUE(place) << "the start planet has no special places";
    const class planet_object* po = place->get<class planet_object>();
    ASSERT_NE(po, nullptr);
    const distanse_activator* act = place->get<distanse_activator>();
    ASSERT_NE(act, nullptr);
    EXPECT_FALSE(po->player_in_place);
    ASSERT_NE(place->find_child("objs"), nullptr);
    EXPECT_FALSE(place->find_child("objs")->active_self());

    // Carried to 25 m beyond the activator's reach, on the line to the place.
    const platform::vec3 centre = body.center();
    const platform::vec3 to = platform::normalized(place->position() - centre);
    const platform::vec3 from = platform::normalized(c.owner().position() - centre);
    const float arc = std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f));
    const float back = (act->dist + 25.0f) / glm::length(place->position() - centre);
    const platform::vec3 axis = platform::normalized(glm::cross(from, to));
    carry_to(g, c, platform::angle_axis((arc - back) * platform::k_rad_to_deg, axis) * from);
    ASSERT_FALSE(g.mg->natifications()->place.shown && po->player_in_place);

    g.input.inject_key("W", true);
    for (int i = 0; i < 30 * 40 && !po->player_in_place; ++i) {
        face(c, rig, place->position(), false);
        g.frame();
    }
    g.input.inject_key("W", false);
    ASSERT_TRUE(po->player_in_place) << "still " << glm::distance(place->position(), rig.position())
                                     << " m off";
    const natification_service& n = *g.mg->natifications();
    EXPECT_TRUE(n.place.shown);
    EXPECT_FALSE(n.place.atmosphere_shown);
    EXPECT_EQ(n.place.name, g.mg->services.texts->GetPlanetObjectText(po->object_type));
    EXPECT_EQ(n.place.place_name, g.mg->services.texts->GetPlaceInfoTexts(PlaceInfoType::area));
    EXPECT_TRUE(place->find_child("objs")->active_self());
    ASSERT_FALSE(g.mg->places_reported.empty());
    EXPECT_EQ(g.mg->places_reported.back(), place->get<obj_id>()->id);
    // The ground under the place is level: its footprint is at one height.
    const platform::vec3 up = platform::normalized(place->position() - centre);
    const float r0 = glm::length(body.mesh_generator->surface.radius_at(up) * up);
    const platform::vec3 side = platform::normalized(glm::cross(up, platform::k_right));
    const float r1 = body.mesh_generator->surface.radius_at(
        platform::normalized(place->position() + side * (0.4f * po->ground_plane_radius) - centre));
    EXPECT_NEAR(r0, r1, 0.3f);
    const auto& sites = body.mesh_generator->surface.planet_objects;
    EXPECT_TRUE(std::any_of(sites.begin(), sites.end(), [&](const level_site& s) {
        return glm::distance(s.local_position, place->position() - centre) < 0.01f &&
               s.ground_plane_radius == po->ground_plane_radius;
    }));
}

// The tool harvests a plant like a mineral: the plant goes and its
// material arrives in the inventory.
TEST_F(OnFoot, HarvestingAPlantWithTheToolYieldsItsMaterial) {
    headless_game g(dir.path(), true);
    ASSERT_TRUE(g.start());
    g.seconds(6.0f);  // the plant routine fills its slots
    character& c = *g.mg->GetCurPlayer();
    const platform::object& rig = *g.mg->GetCurCamera();
    const planet& body = *dynamic_cast<const terrain_ground&>(*c.cur_planet).body();
    platform::weak<platform::object> plant;
    for (const PlanetPlantsDraw& slot : body.plants) {
        const platform::object* o = slot.obj.get();
        if (!o || !o->active_self() || !o->get<mineral>()) continue;
        if (!plant || glm::distance(o->position(), c.owner().position()) <
                          glm::distance(plant->position(), c.owner().position()))
            plant = slot.obj;
    }
    ASSERT_TRUE(plant) << "no plant stands round the player";
    ASSERT_GT(plant->get<mineral>()->count, 0);
    EXPECT_NE(plant->get<platform::capsule_collider>(), nullptr);

    // Stand 4 m off the plant and aim at its stem.
    const platform::vec3 centre = body.center();
    const platform::vec3 up = platform::normalized(plant->position() - centre);
    const platform::vec3 off = platform::normalized(glm::cross(up, platform::k_forward));
    carry_to(g, c, platform::normalized(plant->position() + off * 4.0f - centre));
    ASSERT_TRUE(plant);
    for (int i = 0; i < 4; ++i) {
        face(c, rig, plant->position() + up * 0.8f * plant->lossy_scale().y, true);
        g.seconds(0.25f);
    }
    // The beam works whichever plant it meets first (another may stand in
    // front of the one aimed at); that one goes and yields its material.
    g.input.inject_key("F", true);
    g.seconds(0.2f);
    const platform::object* hit = c.cur_tool->temp_destructable_obj.get();
    ASSERT_NE(hit, nullptr) << "the beam meets no plant";
    ASSERT_NE(hit->get<mineral>(), nullptr);
    EXPECT_EQ(hit->parent(), body.owner().find_child("plants"));
    plant = const_cast<platform::object*>(hit);
    const RawMaterialType material = plant->get<mineral>()->raw_material;
    const int count = plant->get<mineral>()->count;
    const int before = g.mg->GetInventoryObj()->FindRawMaterialCount(material, 0, false);
    g.seconds(5.8f);
    g.input.inject_key("F", false);
    g.frame();
    EXPECT_FALSE(plant) << "the plant is still standing";
    EXPECT_EQ(g.mg->GetInventoryObj()->FindRawMaterialCount(material, 0, false), before + count);
}

TEST_F(OnFoot, BoardingRemovesTheCharacterAndLeavingMakesItAgain) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    spaceship& ship = *mg.GetCurSpaceship();
    platform::weak<character> first(mg.GetCurPlayer());
    ASSERT_TRUE(first);
    const size_t sources_on_foot = mg.settings_panel()->auds.size();

    mg.GoToShip(ship);
    g.frame();
    EXPECT_FALSE(first) << "the character outlived boarding";
    EXPECT_EQ(mg.GetCurPlayer(), nullptr);
    EXPECT_EQ(mg.GetPlayer(), nullptr);
    EXPECT_FALSE(mg.session()->controls()->owner().active_self());
    EXPECT_EQ(mg.GetCurCamera()->get<camera_mover>()->target(), ship.camera_target.get());
    EXPECT_LT(mg.settings_panel()->auds.size(), sources_on_foot);

    g.seconds(3.5f);
    mg.OutFromShipButton();
    character* again = mg.GetCurPlayer();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->owner().parent(), mg.GetRoot(RootType::character_root));
    ASSERT_NE(again->cur_planet.get(), nullptr);
    EXPECT_EQ(&again->cur_planet->owner(), ship.cur_planet.get());
    EXPECT_TRUE(mg.session()->controls()->owner().active_self());
    EXPECT_EQ(mg.settings_panel()->auds.size(), sources_on_foot);  // registered once, not piled up
    g.seconds(2.0f);
    EXPECT_NEAR(height_above(*again), 0.0f, k_ground_tolerance);
    EXPECT_LT(glm::distance(again->owner().position(), ship.owner().position()), 20.0f);

    // A second tap while on foot makes no second character.
    mg.OutFromShipButton();
    EXPECT_EQ(mg.GetCurPlayer(), again);
}

TEST_F(OnFoot, TheLookSliderReachesTheLookArea) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    g.mg->SetSenetivity(settings::k_max_sens);
    const float at_max = g.mg->session()->controls()->sensetivity;
    g.mg->SetSenetivity(settings::k_min_sens);
    const float at_min = g.mg->session()->controls()->sensetivity;
    EXPECT_GT(at_max, at_min);
    EXPECT_GT(at_min, 0.0f);
}

TEST_F(OnFoot, ThePlanetInfoPanelNamesThePlanetInView) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    planet_info& info = *mg.planet_info_panel();
    const std::vector<PlanetData>& planets = mg.planet_generator()->planets_in_system;
    ASSERT_GE(planets.size(), 2u);
    EXPECT_EQ(info.planets.size(), planets.size() + (mg.planet_generator()->cur_station ? 1u : 0u));

    // In a planet's region the panel is off; out of it, it names what the
    // rig looks at.
    platform::object* underfoot = &mg.GetCurPlayer()->cur_planet->owner();
    EXPECT_FALSE(info.is_on);
    mg.ShipNearSomeOrbit(false, *underfoot);
    EXPECT_TRUE(info.is_on);
    // Turn the rig onto a planet other than the one underfoot.
    const PlanetData* other = nullptr;
    for (const PlanetData& p : planets)
        if (p.planet_obj.get() != underfoot) other = &p;
    ASSERT_NE(other, nullptr);
    platform::object& rig = *mg.GetCurCamera();
    rig.set_rotation(platform::look_rotation(glm::normalize(other->planet_obj->position() - rig.position()),
                                             platform::k_up));
    g.frame();
    EXPECT_TRUE(info.info_shown);
    EXPECT_EQ(info.name, other->planet_name);
    EXPECT_EQ(info.cur_planet.get(), other->planet_obj.get());
}

}  // namespace
