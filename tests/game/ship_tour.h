#pragma once
// The ship's whole round, driven through the controller the way the
// buttons do: board from beside the ship, take off, fly to the station and
// dock, get out and walk, board again, leave the station, scan the start
// planet from space, fly down, land and save. Shared by the headless test
// and the windowed screenshots; `step` runs frames, `shot` names a moment.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/main_gui.h"
#include "items/inventory.h"
#include "platform/physics.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "player/player_session.h"
#include "ship/ship_controls.h"
#include "ship/space_station.h"
#include "ship/spaceship.h"
#include "terrain/planet_body.h"
#include "universe/gen_planets.h"
#include "universe/planet_info.h"

namespace ship_tour {

struct driver {
    main_gui& mg;
    std::function<void(float seconds)> step;
    std::function<void(const std::string& name)> shot = [](const std::string&) {};

    spaceship& ship() const { return *mg.GetCurSpaceship(); }

    // Puts the character `away` metres from the ship's side, facing it.
    void stand_beside_ship(float away) {
        character* c = mg.GetCurPlayer();
        ASSERT_TRUE(c);
        platform::object& s = ship().owner();
        const platform::vec3 up = s.up();
        const platform::vec3 side = s.right();
        const float half = ship().flight.collision_dist * 0.5f;
        platform::vec3 at = s.position() + side * (half + away);
        if (planet_ground* g = c->cur_planet.get()) {
            // On the ground there, which need not be the ship's level.
            const platform::vec3 r = platform::normalized(at - g->center());
            at = g->GetPosOnPlanet(r) + r * 0.3f;
        }
        c->owner().set_position_and_rotation(at, platform::look_rotation(-side, up));
        c->Look(-c->yaw(), -c->pitch());  // the view straight ahead, level
        if (platform::physics_world* w = platform::physics_world::of(mg.owner_scene())) w->sync_transforms();
        step(0.5f);
    }

    // Flies the ship until its state leaves `st` or `seconds` pass.
    bool fly_while(ShipState st, float seconds) {
        for (float t = 0.0f; t < seconds && ship().state() == st; t += 0.1f) step(0.1f);
        return ship().state() != st;
    }

    planet* start_planet() const {
        platform::object* p = ship().GetCurPlanet();
        return p ? p->get<planet>() : nullptr;
    }

    void run() {
        // On foot far from the ship, the board button does nothing.
        ASSERT_TRUE(mg.GetCurPlayer());
        stand_beside_ship(40.0f);
        EXPECT_FALSE(mg.aiming_at_ship());
        mg.BoardShipButton();
        ASSERT_TRUE(mg.GetCurPlayer());
        // Beside it and aiming at it, it boards.
        stand_beside_ship(3.0f);
        shot("ground");
        ASSERT_TRUE(mg.aiming_at_ship());
        planet* home = start_planet();
        ASSERT_TRUE(home);
        mg.BoardShipButton();
        ASSERT_FALSE(mg.GetCurPlayer());
        step(1.0f);
        shot("landed");

        // Take-off with fuel in the jet engine: it is spent once.
        SpaceshipTech* jet = mg.GetInventoryObj()->GetSpaceshipTech(SpaceshipTechType::jet_engine);
        ASSERT_TRUE(jet);
        jet->energy = 100.0f;
        mg.StartFly();
        mg.StartFly();  // a second tap during take-off costs nothing
        EXPECT_FLOAT_EQ(jet->energy, 75.0f);
        ASSERT_TRUE(fly_while(ShipState::start, 3.0f));
        EXPECT_EQ(ship().state(), ShipState::fly);
        EXPECT_TRUE(mg.ShipControls()->landing_shown);
        mg.ShipControls()->SetThrottle(0.5f);
        ship().flight.move_cur_speed = 0.3f;
        step(3.0f);
        shot("flight");

        // To the station: in front of its entrance, pointing in.
        space_station* st = mg.owner_scene().find_first<space_station>(true);
        ASSERT_TRUE(st);
        platform::object* enter = st->owner().find_child("enter");
        ASSERT_TRUE(enter);
        ship().owner().set_position_and_rotation(enter->position() - enter->forward() * 150.0f,
                                                 platform::look_rotation(enter->forward(), enter->up()));
        ship().SetRotation(platform::look_rotation(enter->forward(), enter->up()));
        ship().flight.move_cur_speed = 0.25f;
        ship().flight.move_input = 0.25f;
        ASSERT_TRUE(fly_while(ShipState::fly, 20.0f)) << "never reached the entrance";
        EXPECT_EQ(ship().state(), ShipState::landing);
        ASSERT_TRUE(fly_while(ShipState::landing, 10.0f));
        EXPECT_EQ(ship().state(), ShipState::stay);
        EXPECT_EQ(ship().GetCurStation(), st);
        EXPECT_TRUE(st->is_active);
        shot("docked");

        // Out on the deck, among the station's characters, and a walk.
        mg.OutFromShipButton();
        ASSERT_TRUE(mg.GetCurPlayer());
        step(1.0f);
        const platform::vec3 out = mg.GetCurPlayer()->owner().position();
        EXPECT_NEAR(out.y, st->owner().position().y, 0.3f);
        shot("station");
        character* c = mg.GetCurPlayer();
        c->owner().set_rotation(platform::look_rotation(st->owner().forward(), platform::k_up));
        mg.owner_scene();
        step(0.2f);
        walk(1.5f);
        EXPECT_GT(glm::distance(mg.GetCurPlayer()->owner().position(), out), 1.0f);
        EXPECT_NEAR(mg.GetCurPlayer()->owner().position().y, st->owner().position().y, 0.3f);

        // Board again and leave by the lane, for free.
        stand_beside_ship(3.0f);
        ASSERT_TRUE(mg.aiming_at_ship());
        mg.BoardShipButton();
        ASSERT_FALSE(mg.GetCurPlayer());
        jet->energy = 0.0f;
        mg.StartFly();
        ASSERT_TRUE(fly_while(ShipState::stay, 1.0f));
        ASSERT_TRUE(fly_while(ShipState::start, 10.0f));
        EXPECT_EQ(ship().state(), ShipState::fly);
        EXPECT_FALSE(ship().GetCurStation());

        // Over the start planet from space: look at it and scan it.
        const float radius = home->planet_data.surface_heigh;
        const platform::vec3 up = glm::normalize(ship().owner().position() - home->center());
        aim(home->center() + up * (radius + home->atmosphere_dist * 1.6f), home->center(), tangent(up));
        step(1.0f);
        ASSERT_FALSE(ship().GetCurPlanet()) << "still in the planet's region";
        ASSERT_TRUE(mg.ShipControls()->scan_shown);
        SpaceshipTech* scaner = add_scanner();
        mg.ShipStartScanPlanet();
        ASSERT_TRUE(mg.planet_info_panel()->is_scan) << "no planet in view";
        step(3.5f);
        EXPECT_FLOAT_EQ(scaner->energy, 90.0f);
        EXPECT_TRUE(mg.planet_info_panel()->IsScanedPlanet(home->planet_data.seed));
        EXPECT_TRUE(mg.planet_info_panel()->minerals_shown);

        // Down into the region, over the ground, and land on the gear (the
        // floating origin may have moved the planet meanwhile).
        const platform::vec3 ground = home->GetPosOnPlanet(up, true).point;
        ASSERT_NEAR(glm::length(ground - home->center()), radius, radius * 0.05f);
        aim(ground + up * (ship().flight.collision_dist + 6.0f), ground + up * 6.0f + tangent(up) * 100.0f,
            up);
        step(4.0f);  // the ground's colliders are built round the camera
        EXPECT_EQ(ship().GetCurPlanet(), &home->owner());
        EXPECT_FALSE(mg.ShipControls()->scan_shown);
        mg.ShipStartLanding();
        ASSERT_EQ(ship().state(), ShipState::landing)
            << "height "
            << glm::length(ship().owner().position() - home->center()) - glm::length(ground - home->center());
        ASSERT_TRUE(fly_while(ShipState::landing, 3.0f));
        EXPECT_EQ(ship().state(), ShipState::stay);
        EXPECT_TRUE(mg.ShipControls()->start_shown);
        mg.SaveGameData();
    }

    static platform::vec3 tangent(const platform::vec3& up) {
        return glm::normalize(glm::cross(up, std::abs(up.y) < 0.9f ? platform::k_up : platform::k_right));
    }

    // Puts the flying ship at `at` looking at `target`, so the camera
    // (which looks a little down from behind) has it in view.
    void aim(const platform::vec3& at, const platform::vec3& target, const platform::vec3& up) {
        const platform::vec3 dir = glm::normalize(target - at);
        const platform::quat look = platform::look_rotation(dir, up) * platform::euler(-15.0f, 0.0f, 0.0f);
        ship().flight.move_cur_speed = ship().flight.move_input = 0.0f;
        ship().owner().set_position_and_rotation(at, look);
        ship().SetRotation(look);
    }

    SpaceshipTech* add_scanner() {
        InventoryData* inv = mg.GetInventory(InventoryType::ship);
        EXPECT_TRUE(inv);
        auto t = std::make_shared<SpaceshipTech>();
        t->tech_type = SpaceshipTechType::planet_scaner;
        t->energy = 100.0f;
        t->instaled = true;
        t->addres = static_cast<std::int32_t>(inv->techs.size());
        inv->techs.push_back(t);
        return t.get();
    }

    void walk(float seconds) {
        platform::input_state* in = mg.services.input;
        in->inject_key("W", true);
        step(seconds);
        in->inject_key("W", false);
        step(0.1f);
    }
};

}  // namespace ship_tour
