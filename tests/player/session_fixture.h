/*
 * Wires a player session to a ball of radius 100 around the origin and advances it in steps of
 * 1/30 s, with no window or renderer. The constructor fills the save, builds the scene objects,
 * hands the session its pointers and calls Init last. A test then spawns a character, may put a
 * mineral in front of it and turn the view there, and lets time pass through frames or seconds.
 * The inventory, the recording saves and the currencies are all built on the same GameSave.
 */
#pragma once
// A session on the ball planet: the new game's inventories, the inventory
// model over recording services, the camera rig and the player session.

#include "fakes/recording_currencies.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "player_fixture.h"
#include "universe/mineral_objects.h"
#include "universe/resource_objects.h"

// The cell goes into addres and is independent of the place in the vector: the constructor's
// second stack sits in cell 3.
inline std::shared_ptr<Raw_material> raw_stack(RawMaterialType t, int count, int cell) {
    auto r = std::make_shared<Raw_material>();
    r->raw_material_type = t;
    r->count = count;
    r->addres = cell;
    return r;
}

// Members are built in declaration order, so the save, alerts and ships must stay above the
// inventory that takes them, and the scene above its physics. The session keeps pointers to
// members of this struct, so an instance must not be copied or moved.
struct session_world {
    GameSave save;
    recording_alerts alerts;
    ship_at_hand ships;
    inventory inv{save, player_catalogue(), alerts, ships};
    recording_saves saves{&save};
    recording_sounds sounds;
    recording_currencies money{save};
    platform::input_state input;
    platform::scene s;
    platform::physics_world physics{s};
    platform::shader_registry shaders;
    // These four point to objects and components owned by the scene.
    platform::object* planet_obj = nullptr;
    sphere_ground* ground = nullptr;
    platform::object* rig = nullptr;
    player_session* session = nullptr;
    static constexpr float k_radius = 100.0f;

    session_world() {
        auto tools = make_inventory(InventoryType::tool);
        tools->techs.push_back(crafter_tech());
        auto player = make_inventory(InventoryType::player);
        player->inventory = {raw_stack(RawMaterialType::beryllium, 20, 0),
                             raw_stack(RawMaterialType::steel, 20, 3)};
        player->techs = {player_tech(PlayerTechType::atmosphere_protection, 100.0f, 0),
                         player_tech(PlayerTechType::moution_module, 100.0f, 1)};
        save.inventorys = {tools, player};
        ships.awalable = false;
        shaders.load_directory(platform::default_shader_dir());
        input.set_screen_size(1280, 720);
        rig = &s.create("camera_rig");
        rig->add<platform::camera>();
        auto& mover = rig->add<camera_mover>();
        planet_obj = &s.create("planet");
        planet_obj->add<platform::sphere_collider>(k_radius);
        ground = &planet_obj->add<sphere_ground>();
        ground->radius = k_radius;
        ground->record.planet_name = "Ball";
        platform::object& so = s.create("session");
        session = &so.add<player_session>();
        session->saves = &saves;
        session->sounds = &sounds;
        session->money = &money;
        session->inv = &inv;
        session->catalogue = &player_catalogue();
        session->shaders = &shaders;
        session->input = &input;
        session->rig = &mover;
        session->Init();
    }

    // Any direction but zero will do, since it is normalised: {0, 2, 0} puts the character at (0,
    // 100, 0) with no rotation.
    character& spawn(const platform::vec3& dir = {0, 1, 0}) {
        const platform::vec3 u = platform::normalized(dir);
        return *session->SpawnCharacter(u * k_radius, platform::from_to_rotation(platform::k_up, u), ground);
    }
    // A mineral standing on the ground `ahead` metres in front of the character's view.
    mineral& mineral_ahead(character& c, float ahead, RawMaterialType t = RawMaterialType::iron,
                           int count = 5) {
        platform::object* yaw = c.owner().find("camera_yaw");
        const platform::vec3 p = c.owner().position() + yaw->forward() * ahead;
        // The ball is centred on the origin, so the normalised point is also the up direction.
        // From the top, 5 ahead is (0, 100, 5), which comes back to the surface at about (0,
        // 99.88, 4.99).
        const platform::vec3 up = platform::normalized(p);
        mineral& m = make_mineral(*planet_obj, t, count, &inv, &player_catalogue(), &shaders);
        m.owner().set_position_and_rotation(up * k_radius, platform::look_rotation(up));
        m.owner().set_local_scale(platform::vec3(2.0f));
        return m;
    }
    // Aims the view at a world point from the camera: turn and pitch, a few
    // times over, since the camera sits beside the head and moves as it turns.
    void aim_at(character& c, const platform::vec3& p) {
        // Lets the rig catch up with the character before its position is read.
        frames(1);
        for (int i = 0; i < 4; ++i) {
            const platform::vec3 d = p - rig->position();
            const platform::object& yaw = *c.owner().find("camera_yaw");
            const platform::vec3 local = yaw.inverse_transform_direction(d);
            // In the view's own axes an offset of (1, 0, 1) gives a turn of 45 degrees, and (0,
            // -1, 1) a pitch of +45, so positive pitch looks down.
            const float turn = std::atan2(local.x, local.z) * platform::k_rad_to_deg;
            const float pitch = -std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) *
                                platform::k_rad_to_deg;
            // Look takes changes. The turn is already relative to the present heading, but the
            // pitch is absolute, so the current one is subtracted.
            c.Look(turn, pitch - c.pitch());
            frames(1);
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            input.begin_frame();
            s.step(1.0f / 30.0f);
        }
    }
    // Rounds to the nearest frame, so a product just under a whole number does not lose one. Times
    // below 1/60 s run no frame.
    void seconds(float t) { frames(int(t * 30.0f + 0.5f)); }
    int count_of(RawMaterialType t) { return inv.FindRawMaterialCount(t, 0, false); }
};
