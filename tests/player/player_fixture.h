/*
 * Gives player tests a small world in which a character can be spawned, stepped and inspected.
 * player_world fills a save with a tool and a player inventory, registers the templates and builds
 * the ground; spawn then wires a character to those services and equips the crafter. After that a
 * test runs frames and reads the outcome from the save, the recorders or the character itself. The
 * inventories are shared pointers, so a test and the save see the same objects.
 */
#pragma once
// A headless scene with physics, a ball planet (sphere collider and
// sphere_ground), the camera rig and the player templates, stepping real
// frames at 30 per second; the character's services are recording fakes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fakes/recording_alerts.h"
#include "fakes/recording_saves.h"
#include "fakes/recording_sounds.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "player/astronaut.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/character_events.h"
#include "player/character_motor.h"
#include "player/planet_ground.h"
#include "player/player_input.h"
#include "player/tool.h"

// The catalogue is loaded once, on the first call, and the reference stays valid for the rest of
// the program. The check runs on every call, so a failed load shows up in each test that uses it.
inline const item_catalogue& player_catalogue() {
    static const catalogue_load_result loaded = load_catalogue(shipped_catalogue_path());
    EXPECT_TRUE(loaded.ok());
    return loaded.catalogue;
}

inline std::shared_ptr<InventoryData> make_inventory(InventoryType t) {
    auto d = std::make_shared<InventoryData>();
    d->inventory_type = t;
    return d;
}

inline std::shared_ptr<PlayerTech> player_tech(PlayerTechType t, float energy, int cell) {
    auto p = std::make_shared<PlayerTech>();
    p->tech_type = t;
    p->energy = energy;
    p->instaled = true;
    p->addres = cell;
    return p;
}

inline std::shared_ptr<ToolTech> crafter_tech(float reach = 100.0f, int damage = 1) {
    auto t = std::make_shared<ToolTech>();
    t->tech_type = ToolTechType::crafter;
    t->instaled = true;
    t->shoot_lengh = reach;
    t->damage = damage;
    t->addres = 0;
    return t;
}

// Records what the character tells its HUD.
struct recording_character_events final : character_events {
    // on carries the running flag in run_calls and the in-water flag in oxygen_calls; value is the
    // energy or the oxygen reported with it.
    struct call {
        bool on;
        float value;
    };
    void CharacterRun(bool running, float energy) override { run_calls.push_back({running, energy}); }
    void SetPlayerOxygen(bool in_water, float oxygen) override { oxygen_calls.push_back({in_water, oxygen}); }
    void PlayerGetHit() override { ++hits; }
    // Keeps only the latest state, unlike the run, oxygen and build-shot reports, which are kept
    // in order.
    void PlayerLowHealth(bool low) override { low_health = low; }
    void PlayerDead() override { ++deaths; }
    void ShootButtonPress(bool down) override { build_shots.push_back(down); }

    std::vector<call> run_calls, oxygen_calls;
    int hits = 0, deaths = 0;
    bool low_health = false;
    std::vector<bool> build_shots;
};

// Member order matters: inv, saves and physics are constructed from save, alerts, ships and s,
// which therefore have to be declared before them.
struct player_world {
    GameSave save;
    std::shared_ptr<InventoryData> tool_inv = make_inventory(InventoryType::tool);
    std::shared_ptr<InventoryData> player_inv = make_inventory(InventoryType::player);
    recording_alerts alerts;
    ship_at_hand ships;
    inventory inv{save, player_catalogue(), alerts, ships};
    recording_saves saves{&save};
    recording_sounds sounds;
    recording_character_events events;

    platform::scene s;
    platform::physics_world physics{s};
    platform::shader_registry shaders;
    std::unique_ptr<player_assets> assets;
    platform::object* planet_obj = nullptr;
    sphere_ground* ground = nullptr;
    platform::object* rig = nullptr;
    camera_mover* mover = nullptr;

    static constexpr float k_radius = 100.0f;

    explicit player_world(float water_level = 0.0f) {
        save.inventorys = {tool_inv, player_inv};
        tool_inv->techs.push_back(crafter_tech());
        player_inv->techs.push_back(player_tech(PlayerTechType::atmosphere_protection, 100.0f, 0));
        // Sits in cell 1 because the protection tech above already takes cell 0 of the same
        // inventory.
        player_inv->techs.push_back(player_tech(PlayerTechType::moution_module, 100.0f, 1));
        ships.awalable = false;
        shaders.load_directory(platform::default_shader_dir());
        // The shaders have to be loaded before the assets are made from them, and the templates
        // registered before spawn asks for one by name.
        assets = make_player_assets(shaders, nullptr);
        register_player_templates(s, *assets);
        rig = &s.create("camera_rig");
        mover = &rig->add<camera_mover>();
        rig->add<platform::camera>();
        // As a child of the rig it stays 20 m along the rig's local Z axis however the rig turns.
        platform::object& look = s.create("look_target", rig);
        look.set_local_position({0.0f, 0.0f, 20.0f});
        planet_obj = &s.create("planet");
        // The collider and sphere_ground must share this radius, or physics and ground queries
        // would disagree about where the surface is.
        planet_obj->add<platform::sphere_collider>(k_radius);
        ground = &planet_obj->add<sphere_ground>();
        ground->radius = k_radius;
        ground->record.planet_name = "Ball";
        ground->record.water_level = water_level;
        // A water level of zero, the default, means a dry planet; any positive level turns water
        // on.
        ground->record.has_water = water_level > 0.0f;
    }

    // A character standing `above` metres over the surface in direction `dir`.
    character& spawn(const platform::vec3& dir = {0.0f, 1.0f, 0.0f}, float above = 0.0f) {
        const platform::vec3 u = platform::normalized(dir);
        platform::object& o = s.instantiate(k_character_template);
        // The planet stays at the world origin, so u scaled by the radius is already a world
        // position. The rotation turns the character's up axis away from the centre; dir must not
        // be zero.
        o.set_position_and_rotation(u * (k_radius + above), platform::from_to_rotation(platform::k_up, u));
        character& c = *o.get<character>();
        // The services are handed over before the planet and tool are set and before any frame
        // runs, so nothing the character does goes unrecorded.
        c.saves = &saves;
        c.inv = &inv;
        c.sounds = &sounds;
        c.events = &events;
        c.cam = mover;
        mover->SetTarget(c.camera_target(), true, false);
        c.SetCurPlanet(ground);
        c.SetCurTool(k_crafter_template, tool_inv->techs);
        return c;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(1.0f / 30.0f);
    }
    // Rounds to the nearest whole frame: 0.5 seconds gives 15 frames, while 0.01 gives none at
    // all.
    void seconds(float t) { frames(static_cast<int>(std::lround(t * 30.0f))); }
    // Measured from the character's origin, so a fresh spawn with above at 0 reads about 0 and a
    // value below zero means it has sunk into the ball.
    float height_of(const character& c) const { return glm::length(c.owner().position()) - k_radius; }
};
