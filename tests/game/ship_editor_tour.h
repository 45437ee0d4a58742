#pragma once
// A design run through the game's own screens: dock at the station, walk to
// the ship-building terminal and use it, build a 10-part ship (a cabin, two
// bodies, and wings, small wings and tracers mirrored, an antenna) by
// pressing the editor's buttons and tapping the ship, fly it off the deck.
// Shared by the headless test and the windowed screenshots; `step` runs
// frames, `shot` names a moment, `screen` is the window's size in pixels.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/main_gui.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "ship/ship_parts.h"
#include "ship_editor/spaceshp_building.h"
#include "ship_tour.h"

namespace ship_editor_tour {

struct driver {
    main_gui& mg;
    std::function<void(float seconds)> step;
    platform::vec2 screen{1280.0f, 720.0f};
    std::function<void(const std::string& name)> shot = [](const std::string&) {};

    ship_tour::driver tour() { return {mg, step}; }
    spaceshp_building& editor() const { return *mg.ship_editor(); }
    platform::input_state& input() const { return *mg.services.input; }

    void press(const std::string& path) {
        platform::ui::press(path);
        step(0.1f);
        EXPECT_TRUE(platform::ui::take_failed_presses().empty()) << path;
    }

    // Taps the screen where a point of the edited ship (its own frame) shows.
    void tap_ship(const platform::vec3& ship_point) {
        const platform::object* ship = editor().temp_ship.get();
        const platform::camera* cam = mg.GetCurCamera()->get<platform::camera>();
        ASSERT_TRUE(ship && cam);
        const platform::vec3 p = cam->world_to_screen_point(
            platform::dvec3(ship->transform_point(ship_point)), glm::ivec2(screen));
        ASSERT_GT(p.z, 0.0f) << "behind the camera";
        const platform::vec2 at01(p.x / screen.x, 1.0f - p.y / screen.y);
        input().inject_touch(7, platform::touch_phase::began, at01.x, at01.y);
        step(1.0f / 30.0f);
        input().inject_touch(7, platform::touch_phase::ended);
        step(0.1f);
    }

    // The middle of a face of a placed part (its own axis `n`, outward),
    // a little inside the face so the tap lands on it.
    platform::vec3 face(size_t part, const platform::vec3& n, const platform::vec3& slide = {}) const {
        const std::shared_ptr<SpaceshipBlock>& b = editor().temp_ship_data->blocks.at(part);
        const ship_part_template* t = shipped_ship_data().GetBlockByType(b->block_type);
        const platform::mesh* m =
            ShipPartMesh(mg.owner_scene(), *t, {&shipped_ship_data(), nullptr, nullptr});
        const platform::bounds bb = m->get_bounds();
        const TRS& trs = *b->trs;
        return trs.GetPos() + trs.GetScale() * (bb.center + bb.extents * n * 0.9f) + slide;
    }

    void place(const char* tab, int index, const platform::vec3& at, bool mirror, bool flip_x, size_t adds) {
        press(platform::cat("ship_editor/tab/", tab));
        press(platform::cat("ship_editor/part/", index));
        ASSERT_EQ(editor().window, ship_editor_window::block_building) << tab << " " << index;
        if (flip_x) press("ship_editor/flip/x");
        if (mirror) press("ship_editor/mirror");
        const size_t before = editor().temp_ship_data->blocks.size();
        tap_ship(at);
        EXPECT_EQ(editor().temp_ship_data->blocks.size(), before + adds) << tab << " " << index;
        press("ship_editor/part/back");
    }

    // From a new game on the planet: docked at the station, out on the deck.
    void dock() {
        ship_tour::driver t = tour();
        t.stand_beside_ship(3.0f);
        ASSERT_TRUE(mg.aiming_at_ship());
        mg.BoardShipButton();
        SpaceshipTech* jet = mg.GetInventoryObj()->GetSpaceshipTech(SpaceshipTechType::jet_engine);
        ASSERT_TRUE(jet);
        jet->energy = 100.0f;
        mg.StartFly();
        ASSERT_TRUE(t.fly_while(ShipState::start, 3.0f));
        space_station* st = mg.owner_scene().find_first<space_station>(true);
        ASSERT_TRUE(st);
        platform::object* enter = st->owner().find_child("enter");
        t.ship().owner().set_position_and_rotation(enter->position() - enter->forward() * 150.0f,
                                                   platform::look_rotation(enter->forward(), enter->up()));
        t.ship().SetRotation(platform::look_rotation(enter->forward(), enter->up()));
        t.ship().flight.move_cur_speed = 0.25f;
        t.ship().flight.move_input = 0.25f;
        ASSERT_TRUE(t.fly_while(ShipState::fly, 20.0f));
        ASSERT_TRUE(t.fly_while(ShipState::landing, 10.0f));
        ASSERT_EQ(t.ship().GetCurStation(), st);
        mg.OutFromShipButton();
        ASSERT_TRUE(mg.GetCurPlayer());
        step(1.0f);
    }

    // In front of the terminal, looking at it, and E.
    void use_terminal() {
        ship_build_terminal* term = mg.owner_scene().find_first<ship_build_terminal>(false);
        ASSERT_TRUE(term) << "no terminal on the deck";
        character* c = mg.GetCurPlayer();
        ASSERT_TRUE(c);
        const platform::object& o = term->owner();
        c->owner().set_position_and_rotation(o.position() + o.forward() * 2.2f,
                                             platform::look_rotation(-o.forward(), o.up()));
        c->Look(-c->yaw(), -c->pitch());
        step(0.5f);
        shot("terminal");
        input().inject_key("E", true);
        step(0.1f);
        input().inject_key("E", false);
        step(0.2f);
        ASSERT_TRUE(mg.ShipEditorOpen()) << "the terminal did not open the editor";
        EXPECT_EQ(editor().window, ship_editor_window::create_load);
    }

    // Materials for the whole design into the player's inventory (no banners).
    void stock() {
        InventoryData* player = mg.GetInventory(InventoryType::player);
        ASSERT_TRUE(player);
        player->max_inventory_cells = 20;
        for (RawMaterialType m :
             {RawMaterialType::steel, RawMaterialType::steel_parts, RawMaterialType::glass,
              RawMaterialType::aluminum, RawMaterialType::motor, RawMaterialType::wiring}) {
            Raw_material r;
            r.raw_material_type = m;
            ASSERT_TRUE(mg.GetInventoryObj()->AddItemToInvenory(*player, r, 40));
        }
    }

    void design() {
        press("ship_editor/new");
        ASSERT_EQ(editor().window, ship_editor_window::create_name);
        press("ship_editor/name/ok");
        press("ship_editor/cabin/0");
        press("ship_editor/cabin/build");
        ASSERT_EQ(editor().window, ship_editor_window::part_select);
        shot("editor_new");
        using platform::vec3;
        const vec3 back(0, 0, -1), left(-1, 0, 0), up(0, 1, 0);
        // The lists as a new game unlocks them: bodies body_1, body_2,
        // antenna_1; wings wing_big_1, wing_small_1; tracers tracer_1.
        place("body", 0, face(0, back), false, false, 1);                  // behind the cabin
        place("body", 1, face(1, back), false, false, 1);                  // behind that
        place("wing", 0, face(1, left), true, true, 2);                    // both sides of the first body
        place("wing", 1, face(2, left, {0, 0.3f, 0}), true, true, 2);      // and of the second
        place("tracer", 0, face(2, back, {-0.7f, 0, 0}), true, false, 2);  // a pair at the rear
        press("ship_editor/tab/body");
        press("ship_editor/part/2");
        step(0.2f);
        shot("editor_placing");
        const size_t before = editor().temp_ship_data->blocks.size();
        tap_ship(face(0, up));  // an antenna on the cabin's roof
        EXPECT_EQ(editor().temp_ship_data->blocks.size(), before + 1);
        press("ship_editor/part/back");
        ASSERT_EQ(editor().temp_ship_data->blocks.size(), 10u);
        shot("editor_built");
    }

    // Fly this ship, board it and leave the deck by the lane.
    void fly() {
        const std::shared_ptr<SpaceshipData> d = editor().temp_ship_data;
        space_station* st = mg.GetCurSpaceship()->GetCurStation();
        press("ship_editor/fly");
        EXPECT_FALSE(mg.ShipEditorOpen());
        spaceship* ship = mg.GetCurSpaceship();
        ASSERT_TRUE(ship);
        EXPECT_EQ(ship->ship_data, d);
        EXPECT_EQ(ship->GetCurStation(), st) << "the rebuilt ship left its region";
        EXPECT_EQ(ship->owner().find_child("mesh")->children().size(), 10u);
        step(0.5f);
        ship_tour::driver t = tour();
        t.stand_beside_ship(3.0f);
        ASSERT_TRUE(mg.aiming_at_ship());
        mg.BoardShipButton();
        ASSERT_FALSE(mg.GetCurPlayer());
        mg.StartFly();
        ASSERT_TRUE(t.fly_while(ShipState::stay, 1.0f));
        ASSERT_TRUE(t.fly_while(ShipState::start, 10.0f));
        EXPECT_EQ(t.ship().state(), ShipState::fly);
        t.ship().flight.move_cur_speed = 0.3f;
        step(2.0f);
        shot("flight");
    }
};

}  // namespace ship_editor_tour
