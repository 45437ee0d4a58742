// The controller on foot: the character it spawns stands and walks on the
// planet it is given, boarding removes it and leaving the ship makes it
// again, the save keeps where it walked, and the planet-information panel
// gets the system's planets.
#include <gtest/gtest.h>

#include <cmath>

#include "game_fixture.h"
#include "hud/settings.h"
#include "items/inventory.h"
#include "platform/physics.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/character_motor.h"
#include "player/planet_ground.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "save/save_file.h"
#include "terrain/planet_body.h"
#include "universe/gen_planets.h"
#include "universe/mineral_objects.h"
#include "universe/planet_info.h"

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
        if (!target || glm::distance(r.obj->position(), c.owner().position()) <
                           glm::distance(target->position(), c.owner().position())) {
            target = r.obj;
            found = r;
        }
    }
    ASSERT_TRUE(target) << "no mineral on the start planet";
    EXPECT_NE(target->get<mineral>(), nullptr);
    const int before = g.mg->GetInventoryObj()->FindRawMaterialCount(found.raw_material, 0, false);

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

TEST_F(OnFoot, BoardingRemovesTheCharacterAndLeavingMakesItAgain) {
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    ship_standin& ship = *mg.GetCurShipStandin();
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

    // Turn the rig onto a planet other than the one underfoot.
    const platform::object* underfoot = &mg.GetCurPlayer()->cur_planet->owner();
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
