// The flying ship and the stations in a headless scene with physics: the
// ship built from its design, flying over a ball planet, docking through a
// station's entrance, leaving it, and getting out on the deck.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "player/planet_ground.h"
#include "ship/fast_move_effect.h"
#include "ship/ship_builder.h"
#include "ship/ship_controls.h"
#include "ship/space_station.h"
#include "ship/spaceship.h"

using platform::object;
using platform::vec3;

namespace {

constexpr float k_dt = 0.02f;

struct ship_scene {
    platform::scene scene;
    platform::physics_world physics{scene};
    ship_build_context ctx{&shipped_ship_data(), nullptr, nullptr};

    ship_scene() { scene.set_fixed_step(k_dt); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) scene.step(k_dt);
    }
    spaceship& ship(const vec3& at, ShipState st, std::shared_ptr<SpaceshipData> d = nullptr) {
        if (!d) d = shipped_ship_data().CopyDefaultShips().front();
        spaceship& s = LoadSpaceship(scene, nullptr, at, platform::identity_rotation(), d, ctx);
        s.Init(st);
        return s;
    }
    // A ball planet of radius r under the origin, with a collider.
    object& ball(float r) {
        object& p = scene.create("ball");
        p.set_position({0.0f, -r, 0.0f});
        p.add<platform::sphere_collider>(r);
        p.add<sphere_ground>().radius = r;
        return p;
    }
};

}  // namespace

TEST(ShipScene, BuiltFromItsDesignAsOneCompoundBody) {
    ship_scene w;
    auto data = shipped_ship_data().CopyDefaultShips().front();
    // A type with no template is skipped, not a crash.
    auto bad = std::make_shared<SpaceshipBlock>();
    bad->block_type = static_cast<ShipBlockType>(99);
    data->blocks.push_back(bad);
    spaceship& s = w.ship(vec3(0.0f), ShipState::stay, data);
    w.physics.sync_transforms();
    const auto parts = s.owner().get_all_in_children<ship_part_info>(true);
    EXPECT_EQ(parts.size(), data->blocks.size() - 1);
    for (const ship_part_info* p : parts)
        EXPECT_EQ(p->owner().get<platform::box_collider>()->attached_body(),
                  s.owner().get<platform::rigid_body>());
    EXPECT_TRUE(s.owner().get<platform::rigid_body>()->is_kinematic());
    EXPECT_GT(s.flight.collision_dist, 8.0f);
    EXPECT_LT(s.flight.collision_dist, 20.0f);
    ASSERT_TRUE(s.out_pos && s.camera_target);
    EXPECT_FALSE(s.tracers.empty());

    // The mirrored wing's collider is on its own side: a ray down each
    // wing tip hits the ship.
    for (float x : {-4.5f, 4.5f}) {
        const auto hit = w.physics.raycast({x, 20.0f, -1.0f}, {0, -1, 0}, 40.0f);
        ASSERT_TRUE(hit) << x;
        EXPECT_EQ(hit->body, s.owner().get<platform::rigid_body>()) << x;
    }
}

TEST(ShipScene, TakesOffFliesOverThePlanetAndLandsOnTheGear) {
    ship_scene w;
    object& p = w.ball(50000.0f);  // as big as the game's
    spaceship& s = w.ship({0.0f, 0.0f, 0.0f}, ShipState::stay);
    int landed = 0, flying = 0;
    s.IsLanding.push_back([&] { ++landed; });
    s.IsStartFly.push_back([&] { ++flying; });
    s.SetInOrbit(true, p);
    EXPECT_EQ(s.GetCurPlanet(), &p);
    ASSERT_TRUE(s.StartToFly());
    EXPECT_FALSE(s.StartToFly());
    w.steps(20);
    EXPECT_EQ(s.state(), ShipState::fly);
    EXPECT_EQ(flying, 1);
    EXPECT_FALSE(s.owner().get<platform::rigid_body>()->is_kinematic());
    EXPECT_GE(s.owner().position().y, s.flight.collision_dist - 0.01f);

    // Full throttle forward for a while: it stays above the ground.
    s.flight.move_input = s.flight.move_cur_speed = 1.0f;
    w.steps(100);
    EXPECT_GT(s.owner().position().z, 100.0f);
    const float height = glm::length(s.owner().position() - p.position()) - 50000.0f;
    EXPECT_GE(height, s.flight.collision_dist - 0.5f);

    s.flight.move_input = s.flight.move_cur_speed = 0.0f;
    ASSERT_TRUE(s.StartLanding(false));
    w.steps(40);
    EXPECT_EQ(s.state(), ShipState::stay);
    EXPECT_EQ(landed, 1);
    EXPECT_NEAR(glm::length(s.owner().position() - p.position()), 50000.0f, 0.05f);
    EXPECT_TRUE(s.owner().get<platform::rigid_body>()->is_kinematic());

    // Out beside the ship, on the ground.
    ship_exit out;
    s.on_get_out = [&](const ship_exit& e) { out = e; };
    ASSERT_TRUE(s.OutFromShip());
    EXPECT_EQ(out.planet, &p);
    EXPECT_NEAR(glm::length(out.position - p.position()), 50000.0f, 0.05f);
    EXPECT_GT(glm::distance(out.position, s.owner().position()), 3.0f);
}

TEST(ShipScene, DocksThroughTheEntranceLeavesByTheLaneAndGetsOutOnTheDeck) {
    ship_scene w;
    const station_looks& looks = shipped_station_looks();
    ASSERT_TRUE(looks.ok());
    ASSERT_EQ(looks.looks.size(), 4u);
    register_station_templates(w.scene, looks, nullptr);
    object& so = w.scene.instantiate("station_ring");
    space_station* st = so.get<space_station>();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->paths.size(), 3u);
    object* enter = so.find_child("enter");
    ASSERT_TRUE(enter);
    const vec3 in = enter->forward();

    // Sideways into the entrance: nothing.
    spaceship& s = w.ship(enter->position() - in * 10.0f, ShipState::fly);
    s.SetRotation(platform::look_rotation(glm::cross(in, platform::k_up)));
    w.steps(5);
    EXPECT_EQ(s.state(), ShipState::fly);
    // Pointing in: docking along a lane, then standing on the pad.
    s.owner().set_position_and_rotation(enter->position() - in * 10.0f, platform::look_rotation(in));
    s.SetRotation(platform::look_rotation(in));
    w.steps(5);
    EXPECT_EQ(s.state(), ShipState::landing);
    EXPECT_EQ(s.GetCurStation(), st);
    w.steps(100);
    ASSERT_EQ(s.state(), ShipState::stay);
    EXPECT_TRUE(st->GetStartFlyPath(s));
    EXPECT_NEAR(s.owner().position().y, so.position().y, 0.05f);

    // Getting out: onto the deck, not onto the ship.
    ship_exit out;
    s.on_get_out = [&](const ship_exit& e) { out = e; };
    ASSERT_TRUE(s.OutFromShip());
    EXPECT_EQ(out.station, &so);
    EXPECT_NEAR(out.position.y, so.position().y, 0.05f);

    // Take-off along the lane it holds, freeing it at the end.
    ASSERT_TRUE(s.StartToFly());
    w.steps(100);
    EXPECT_EQ(s.state(), ShipState::fly);
    EXPECT_FALSE(st->GetStartFlyPath(s));
    EXPECT_FALSE(s.GetCurStation());
    EXPECT_LT(glm::dot(s.owner().forward(), in), -0.99f);  // facing out
}

TEST(ShipScene, StationLanesAndRegion) {
    ship_scene w;
    register_station_templates(w.scene, shipped_station_looks(), nullptr);
    object& so = w.scene.instantiate("station_outpost");
    space_station& st = *so.get<space_station>();
    spaceship& a = w.ship({0, 500, 0}, ShipState::fly);
    spaceship& b = w.ship({0, 600, 0}, ShipState::fly);
    spaceship& c = w.ship({0, 700, 0}, ShipState::fly);
    platform::xorshift_random rnd(7);
    // Every lane held: the entrance does nothing.
    for (spaceship* s : {&a, &b}) {
        StationLandingPath* p = st.GetFreePath(rnd);
        ASSERT_TRUE(p);
        p->ship = s;
    }
    EXPECT_FALSE(st.GetFreePath(rnd));
    c.owner().set_rotation(so.find_child("enter")->rotation());
    EXPECT_FALSE(st.TryDock(c));
    st.ClearPath(a);
    EXPECT_TRUE(st.GetFreePath(rnd));
    // A ship that was held when destroyed leaves its lane free.
    w.scene.destroy(b.owner());
    EXPECT_EQ(st.GetFreePath(rnd) ? 1 : 0, 1);
    int free = 0;
    for (const auto& p : st.paths) free += !p.ship;
    EXPECT_EQ(free, 2);

    // The region switches on the crossing frames only.
    object& cam = w.scene.create("cam");
    st.viewer = &cam;
    std::vector<bool> calls;
    st.near_orbit = [&](bool near, object&) { calls.push_back(near); };
    cam.set_position(so.position() + vec3(0, 0, st.dist * 2));
    w.steps(2);
    cam.set_position(so.position() + vec3(0, 0, st.dist * 0.5f));
    w.steps(3);
    cam.set_position(so.position() + vec3(0, 0, st.dist * 2));
    w.steps(3);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(so.find_child("objs")->active_self());

    // A stranded docked ship with no lane marked leaves by a free one.
    spaceship& d = w.ship(so.position(), ShipState::stay);
    d.temp_station = &st;
    EXPECT_TRUE(d.StartToFly());
}

TEST(ShipScene, RebuildingKeepsTheRegionAndTheHeldLane) {
    ship_scene w;
    register_station_templates(w.scene, shipped_station_looks(), nullptr);
    object& so = w.scene.instantiate("station_dock");
    space_station& st = *so.get<space_station>();
    spaceship& old = w.ship(vec3(0.0f), ShipState::stay);
    old.temp_station = &st;
    st.paths[1].ship = &old;
    old.flight.near_orbit = true;
    spaceship& fresh = w.ship(vec3(0.0f), ShipState::stay);
    fresh.TakeRegionFrom(old);
    w.scene.destroy(old.owner());
    EXPECT_EQ(fresh.GetCurStation(), &st);
    EXPECT_TRUE(fresh.IsNearOrbit());
    EXPECT_EQ(st.GetStartFlyPath(fresh), &st.paths[1]);
}

TEST(StationLooks, LoaderReportsWhereARecordIsWrong) {
    struct row {
        std::string text, error;
    } rows[] = {
        {R"({"stations": [{"id": "a", "style": "blob", "hangar": [90, 30, 90]}]})",
         "record 'a': style: expected ring"},
        {R"({"stations": [{"id": "a", "style": "ring", "hangar": [90, 30, 90], "dist": 150}]})",
         "record 'a': dist: smaller than the station"},
        {R"({"stations": [{"id": "a", "style": "ring", "hangar": [50, 30, 90], "lanes": 4}]})",
         "record 'a': lanes: do not fit"},
        {R"({"stations": [{"id": "a", "style": "ring", "size": 3}]})", "record 'a': size: unknown field"},
    };
    for (const row& r : rows) {
        const station_looks l = parse_station_looks(r.text, "stations.json");
        bool found = false;
        for (const auto& e : l.errors) found = found || e.find(r.error) != std::string::npos;
        EXPECT_TRUE(found) << r.error << " got: " << (l.errors.empty() ? "" : l.errors.front());
    }
}

TEST(ShipControls, KeysAndAGamepadSteerThrottleAndRoll) {
    platform::scene s;
    platform::input_state in;
    auto& c = s.create("ship_controls").add<ship_controls>();
    c.input = &in;
    std::vector<int> rolls;
    float gas = -1.0f;
    c.on_roll_down = [&](int r) { rolls.push_back(r); };
    c.on_roll_up = [&] { rolls.push_back(0); };
    c.on_gas_change = [&](float g) { gas = g; };
    auto frame = [&] {
        in.begin_frame();
        s.step(1.0f / 30.0f);
    };
    in.inject_key("W", true);
    for (int i = 0; i < 30; ++i) frame();
    in.inject_key("W", false);
    EXPECT_NEAR(c.throttle(), 0.5f, 0.03f);  // half a second of slider per second held
    EXPECT_EQ(gas, c.throttle());
    in.inject_key("Q", true);
    frame();
    in.inject_key("Q", false);
    frame();
    EXPECT_EQ(rolls, (std::vector<int>{1, 0}));

    in.inject_pad_connected(true);
    in.inject_pad_axis(platform::pad_axis::left_x, 1.0f);
    in.inject_pad_axis(platform::pad_axis::left_trigger, 1.0f);
    in.inject_pad_button(platform::pad_button::right_shoulder, true);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_GT(c.Steering().x, 0.9f);
    EXPECT_LT(c.throttle(), 0.05f);
    EXPECT_EQ(rolls.back(), -1);
    c.SetThrottle(0.0f);
    EXPECT_EQ(gas, 0.0f);
}

// The fast move's own sounds (the sound bank's named clips) and its streaks:
// the loop and the start at the start, the fly loop and the end when it
// stops, and nothing at all from a stop while no fast move runs (a warp).
TEST(ShipScene, FastMoveSwapsTheEngineLoopAndShowsItsStreaks) {
    platform::audio_device audio(platform::audio_device_options{true, 16});  // outlives the scene
    ship_scene w;
    w.scene.add_system(audio);
    platform::synth_params p;
    p.seconds = 0.5f;
    for (const char* name : {"ship/fast_move_start", "ship/fast_move_loop", "ship/fast_move_end"})
        audio.create_clip(platform::synthesize(p), name);
    w.ctx.audio = &audio;
    spaceship& s = w.ship(vec3(0.0f, 500.0f, 0.0f), ShipState::fly);
    ASSERT_TRUE(audio.clip_valid(s.sounds.fast_move_loop));
    platform::audio_source& engine = *s.engine.get();
    fast_move_effect& fx = *s.fast_move_fx.get();
    EXPECT_FALSE(fx.owner().active_self());

    s.StopFastMove();  // none running: no end sound, the engine untouched
    EXPECT_EQ(engine.one_shots_playing(), 0);

    s.StartFastMove();
    EXPECT_EQ(engine.clip(), s.sounds.fast_move_loop);
    EXPECT_EQ(engine.one_shots_playing(), 1);
    w.steps(50);
    EXPECT_TRUE(fx.owner().active_self());
    EXPECT_GT(fx.intensity, 0.0f) << "the streaks follow the ship's speed";

    s.StopFastMove();
    EXPECT_EQ(engine.clip(), s.sounds.fly_loop_sound);
    EXPECT_FALSE(fx.owner().active_self());
}
