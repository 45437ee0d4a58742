// The player on foot over a generated planet body that has settled around
// it: one physics step of the character, and one whole headless frame of
// the on-foot game (walking, camera, tool scanner, HUD model, the planet's
// level of detail, plants and resources).

#include <benchmark/benchmark.h>

#include "fakes/recording_alerts.h"
#include "fakes/recording_saves.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/character_motor.h"
#include "player/planet_ground.h"
#include "player/player_session.h"
#include "terrain/planet_body.h"
#include "terrain/terrain_presets.h"
#include "universe/system_data.h"

namespace {

using platform::vec3;

// Assembles a headless on-foot game piece by piece, spawns a character on dry ground and runs it
// until the surroundings have loaded. Both benchmarks share the one instance that world() returns,
// so whatever input or motion one sets it must take back before it ends. The frame benchmark goes
// through input and the whole scene step, while the physics one calls the fixed-step methods by
// hand and leaves the other components idle.
struct on_foot_world {
    catalogue_load_result catalogue = load_catalogue(shipped_catalogue_path());
    GameSave save;
    recording_alerts alerts;
    ship_at_hand ships;
    // Built from save, catalogue, alerts and ships, so these must stay declared above it.
    inventory inv{save, catalogue.catalogue, alerts, ships};
    recording_saves saves{&save};
    platform::input_state input;
    platform::scene s;
    platform::physics_world physics{s};
    platform::shader_registry shaders;
    terrain_presets presets = load_terrain_presets(terrain_presets_file());
    universe_data universe = load_universe_data(universe_data_folder());  // the deposits' kinds
    PlanetData record;
    planet* body = nullptr;
    player_session* session = nullptr;
    character* c = nullptr;

    on_foot_world() {
        // The registry is filled before the planet body is created, which receives it.
        shaders.load_directory(platform::default_shader_dir());
        auto tools = std::make_shared<InventoryData>();
        tools->inventory_type = InventoryType::tool;
        auto crafter = std::make_shared<ToolTech>();
        crafter->shoot_lengh = 100.0f;
        crafter->damage = 1;
        crafter->instaled = true;
        tools->techs.push_back(crafter);
        auto player = std::make_shared<InventoryData>();
        player->inventory_type = InventoryType::player;
        // The inventory was constructed while this list was still empty; it is filled here, ahead
        // of the session's Init.
        save.inventorys = {tools, player};
        input.set_screen_size(1280, 720);
        s.create("sun").add<platform::sun_light>();
        s.create("settings").add<platform::render_settings>();
        platform::object& rig = s.create("camera_rig");
        rig.add<platform::camera>();
        auto& mover = rig.add<camera_mover>();
        record.planet_name = "Bench";
        record.seed = 30917058;
        record.size = 100000.0f;
        record.has_water = true;
        record.atmosphere_type = AtmosphereType::normal;
        record.minerals = {RawMaterialType::iron, RawMaterialType::carbon};
        // A fixed seed set before the planet is created, so later draws from the global generator
        // start from the same state in each run.
        platform::global_random().set_seed(7);
        body = &create_planet_body(s, record,
                                   *presets.shape_for("shape_hills", record.atmosphere_type, record.seed),
                                   shipped_look_for(record.atmosphere_type), shaders);
        body->target = &rig;
        // Sits on the planet's own object and is handed to SpawnCharacter below as the ground to
        // walk on.
        auto& ground = body->owner().add<terrain_ground>();
        platform::object& so = s.create("session");
        session = &so.add<player_session>();
        session->saves = &saves;
        session->inv = &inv;
        session->catalogue = &catalogue.catalogue;
        session->generator = &universe.generator;
        session->shaders = &shaders;
        session->input = &input;
        session->rig = &mover;
        // The session's pointers are set before Init; the planet is hooked after it and before the
        // character is spawned.
        session->Init();
        session->HookPlanet(*body);
        // A dry spot: search a few directions for ground above the water.
        vec3 dir = platform::normalized(vec3(0.3f, 0.8f, 0.2f));
        // Each underwater result nudges the direction and normalises it again, keeping it a unit
        // vector. The search stops at the first dry point; after 50 nudges the last direction is
        // taken without another test.
        for (int i = 0; i < 50 && body->IsUnderwaterPoint(body->center() + body->GetPosOnSphere(dir), 0.0f);
             ++i)
            dir = platform::normalized(dir + vec3(0.07f, 0.0f, -0.05f));
        // One unit out from the surface along dir. The rotation passed below turns the world's up
        // onto dir, so the character stands upright on the sphere.
        const vec3 at = body->center() + body->GetPosOnSphere(dir) + dir * 1.0f;
        c = session->SpawnCharacter(at, platform::from_to_rotation(platform::k_up, dir), &ground);
        // 600 frames of 1/30 s, or 20 simulated seconds.
        for (int i = 0; i < 30 * 20; ++i) frame();  // pieces, colliders, plants and minerals settle
    }
    void frame() {
        input.begin_frame();
        s.step(1.0f / 30.0f);
    }
};

// The static is built on the first call and kept. The library may run a benchmark function several
// times to choose an iteration count, and this spares each run the 600 settling frames.
on_foot_world& world() {
    static on_foot_world w;
    return w;
}

void BM_CharacterPhysicsStep(benchmark::State& state) {
    on_foot_world& w = world();
    character_motor& m = *w.c->motor();
    // Taken once from the current heading and held for the whole loop, so the steps measure a
    // moving character.
    m.move_direction = w.c->owner().forward();
    const float dt = w.s.fixed_step();
    for (auto _ : state) {
        m.on_fixed(dt);
        w.c->on_fixed(dt);
        w.physics.after_fixed(dt);
    }
    // The world is shared, so the character must not be left walking.
    m.move_direction = vec3(0.0f);
}
BENCHMARK(BM_CharacterPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_OnFootFrame(benchmark::State& state) {
    on_foot_world& w = world();
    w.input.inject_key("W", true);
    for (auto _ : state) w.frame();
    w.input.inject_key("W", false);
    // One more frame with the key released, so the shared game has stepped without W before anyone
    // else uses it.
    w.frame();
    // Tells whether the character was on the ground at the end; a 0 warns that the figure may
    // include falling rather than walking.
    state.counters["grounded"] = w.c->motor()->grounded() ? 1 : 0;
}
BENCHMARK(BM_OnFootFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
