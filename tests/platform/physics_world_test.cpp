// The physics world stepping real frames of a real scene: bodies, contacts,
// triggers and lifetimes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"

namespace platform {
namespace {

constexpr float k_frame = 0.02f;  // one fixed step per frame

// Writes "<self> <event> <other>" for every trigger event and keeps contacts.
struct recorder final : component {
    // Recorders given the same vector share one list, so lines from different objects land in call
    // order and a test can compare who heard what first. Contacts stay separate for each recorder.
    explicit recorder(std::vector<std::string>& out) : events(&out) {}
    std::vector<std::string>* events;
    std::vector<contact> contacts;
    // Both names are copied into the line during the call, so it can still be checked after either
    // object is destroyed. An exit raised by a destroy therefore needs the leaving object to still
    // have its name.
    void note(const char* what, const object& other) {
        events->push_back(owner().name() + " " + what + " " + other.name());
    }
    void on_trigger_enter(object& other) override { note("enter", other); }
    void on_trigger_stay(object& other) override { note("stay", other); }
    void on_trigger_exit(object& other) override { note("exit", other); }
    void on_contact(const contact& c) override { contacts.push_back(c); }
};

// A scene with its world and one shared event list. The scene is declared before the world because
// the world is built from it and has to be torn down first.
struct world_scene {
    scene s;
    physics_world world{s};
    std::vector<std::string> events;

    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(k_frame);
    }
    // The sphere is solid and the body has mass 1. The recorder goes on the same object, so the
    // ball reports its own side of each overlap next to the zone's.
    object& ball(const std::string& name, const vec3& at, float radius = 0.5f) {
        object& o = s.create(name);
        o.set_position(at);
        o.add<sphere_collider>(radius);
        o.add<rigid_body>(1.0f);
        o.add<recorder>(events);
        return o;
    }
    // The size is the full edge length, not half of it: 4 around the origin covers -2 to 2 on each
    // axis. With no rigid_body the zone stays where it is put.
    object& zone(const std::string& name, const vec3& at, const vec3& size) {
        object& o = s.create(name);
        o.set_position(at);
        o.add<box_collider>(size).set_trigger(true);
        o.add<recorder>(events);
        return o;
    }
    int count(const std::string& line) const { return int(std::count(events.begin(), events.end(), line)); }
};

TEST(physics_trigger, falling_ball_enters_stays_and_exits_once) {
    world_scene w;
    // The ball's centre overlaps the zone from y 2.5 down to -2.5, which is the half size 2 plus
    // the radius 0.5. Starting at y 4 it is outside at first, so the enter comes from movement and
    // not from the first step.
    w.world.set_gravity({0, -10, 0});
    w.zone("zone", {0, 0, 0}, vec3(4.0f));
    w.ball("ball", {0, 4, 0});
    w.frames(120);  // falls about 70 m
    ASSERT_LT(w.s.find("ball")->position().y, -10.0f);
    EXPECT_EQ(w.count("zone enter ball"), 1);
    EXPECT_EQ(w.count("ball enter zone"), 1);
    EXPECT_EQ(w.count("zone exit ball"), 1);
    EXPECT_EQ(w.count("ball exit zone"), 1);
    // Crossing those 5 m takes about 0.6 s, some 30 frames, so more than three stays leaves a wide
    // margin without fixing the exact step of entry.
    EXPECT_GT(w.count("zone stay ball"), 3);
    const auto at = [&](const std::string& line) {
        return std::find(w.events.begin(), w.events.end(), line);
    };
    EXPECT_LT(at("zone enter ball"), at("zone stay ball"));
    EXPECT_LT(at("zone stay ball"), at("zone exit ball"));
    // No trigger calls after the exit.
    EXPECT_EQ(w.events.back(), "ball exit zone");
}

TEST(physics_trigger, destroyed_inside_gives_one_exit_at_once) {
    world_scene w;
    w.zone("zone", {0, 0, 0}, vec3(4.0f));
    object& ball = w.ball("ball", {0, 0, 0});
    w.frames(2);
    ASSERT_EQ(w.count("zone enter ball"), 1);
    // Taken while both objects exist, so the later check shows that the destroy itself frees the
    // ball's native object, with no step in between.
    const size_t natives = w.world.native_object_count();

    w.s.destroy(ball);
    // Heard during destroy, naming the leaving object; the leaving side hears nothing.
    EXPECT_EQ(w.count("zone exit ball"), 1);
    EXPECT_EQ(w.count("ball exit zone"), 0);
    EXPECT_EQ(w.world.native_object_count(), natives - 1);
    // Clearing the list makes the next check cover just the three frames after the destroy, and
    // lets the counts for the second ball start from zero.
    w.events.clear();
    w.frames(3);
    EXPECT_TRUE(w.events.empty());

    // The other way round: the trigger goes while a ball is inside.
    object& other = w.ball("other", {0, 0, 0});
    // Two frames give one enter and then one stay, because the frame that reports the enter does
    // not report a stay as well. The stay count of 1 further down depends on this.
    w.frames(2);
    ASSERT_EQ(w.count("other enter zone"), 1);
    w.s.destroy(*w.s.find("zone"));
    EXPECT_EQ(w.count("other exit zone"), 1);
    w.frames(2);
    EXPECT_EQ(w.count("other exit zone"), 1);
    EXPECT_EQ(w.count("other stay zone"), 1);  // only the frame before the destroy
    EXPECT_TRUE(other.alive());
}

// A handler that destroys what entered: the world must not call on into it.
struct destroyer final : component {
    // The exit arrives from inside destroy, so on_trigger_exit runs while on_trigger_enter of the
    // same component is still on the stack. Counting before the destroy keeps the two totals
    // independent of that nesting.
    int enters = 0, exits = 0;
    void on_trigger_enter(object& other) override {
        ++enters;
        other.owner_scene().destroy(other);
    }
    void on_trigger_exit(object&) override { ++exits; }
};

TEST(physics_trigger, handler_destroying_the_visitor_is_safe) {
    world_scene w;
    object& zone = w.s.create("zone");
    zone.add<box_collider>(vec3(4.0f)).set_trigger(true);
    auto& d = zone.add<destroyer>();
    // Centres at x -0.5, 0 and 0.5 with radius 0.2 leave gaps of 0.1, so the balls never touch
    // each other and all three start inside the zone. The world then has several pending enters
    // when the first handler destroys its visitor.
    for (int i = 0; i < 3; ++i) w.ball("ball" + std::to_string(i), {float(i) * 0.5f - 0.5f, 0, 0}, 0.2f);
    w.frames(3);
    EXPECT_EQ(d.enters, 3);
    EXPECT_EQ(d.exits, 3);
    // Only the zone is left, so each ball was destroyed exactly where its enter was handled.
    EXPECT_EQ(w.s.object_count(), 1u);
    // The balls' own enter calls were dropped: they were gone before their turn or heard it first.
    for (const std::string& e : w.events) EXPECT_EQ(e.find("stay"), std::string::npos) << e;
}

TEST(physics_trigger, solid_and_trigger_switch_at_run_time) {
    world_scene w;
    w.world.set_gravity({0, -10, 0});
    object& floor = w.s.create("floor");
    // The floor's top is at y 0.5, so a ball of radius 0.5 rests with its centre at 1. It falls 1
    // m to get there, about 0.45 s of the 1.2 s stepped, which leaves time to settle.
    floor.add<box_collider>(vec3(10, 1, 10));
    floor.add<recorder>(w.events);
    object& ball = w.ball("ball", {0, 2, 0});
    w.frames(60);
    EXPECT_NEAR(ball.position().y, 1.0f, 0.05f);  // resting on the floor
    EXPECT_FALSE(ball.get<recorder>()->contacts.empty());

    // Nothing else touches the resting ball, so the switch alone has to set it moving again.
    // Another 1.2 s of free fall is about 7 m, which takes it from y 1 to below -5.
    floor.get<box_collider>()->set_trigger(true);
    w.frames(60);
    EXPECT_LT(ball.position().y, -5.0f);
    // Exactly one enter also shows that the solid phase raised none, since the floor's recorder
    // was listening from the start.
    EXPECT_EQ(w.count("floor enter ball"), 1);
    EXPECT_EQ(w.count("floor exit ball"), 1);
}

TEST(physics_trigger, kinematic_ghost_overlaps_static_colliders) {
    world_scene w;
    object& rock = w.s.create("rock");
    rock.set_position({5, 0, 0});
    rock.add<box_collider>(vec3(2.0f));
    object& ghost = w.s.create("ghost");
    // Neither side is dynamic here: the rock has no body and the ghost is moved by script alone.
    // The overlap must still be found, although no simulated motion brings the two together.
    ghost.add<rigid_body>(1.0f, body_kind::kinematic);
    ghost.add<sphere_collider>(0.5f).set_trigger(true);
    ghost.add<recorder>(w.events);
    w.frames(2);
    EXPECT_TRUE(w.events.empty());
    // The rock covers x 4 to 6, so a ghost of radius 0.5 at 4.5 overlaps it, while back at 0 it
    // reaches only to 0.5.
    ghost.set_position({4.5f, 0, 0});
    w.frames(2);
    EXPECT_EQ(w.count("ghost enter rock"), 1);
    ghost.set_position({0, 0, 0});
    w.frames(2);
    EXPECT_EQ(w.count("ghost exit rock"), 1);
}

TEST(physics_body, kinematic_holds_still_and_falls_once_dynamic) {
    world_scene w;
    w.world.set_gravity({0, -10, 0});
    object& crate = w.s.create("crate");
    crate.set_position({0, 10, 0});
    crate.add<box_collider>();
    auto& body = crate.add<rigid_body>(2.0f, body_kind::kinematic);
    w.frames(25);
    // An exact comparison, because a kinematic body must not be integrated at all; even a tiny
    // drift from gravity would fail here.
    EXPECT_EQ(crate.position().y, 10.0f);

    body.set_kinematic(false);
    w.frames(50);  // 1 s: about 5 m
    EXPECT_NEAR(crate.position().y, 5.0f, 0.3f);
    EXPECT_LT(body.velocity().y, -9.0f);

    // Going kinematic drops the falling speed at once, before another step. Otherwise the old
    // velocity could carry the crate on or come back at the next switch to dynamic.
    body.set_kinematic(true);
    EXPECT_EQ(body.velocity(), vec3(0.0f));
    const float held = crate.position().y;
    w.frames(10);
    EXPECT_EQ(crate.position().y, held);
}

TEST(physics_body, gravity_follows_use_gravity_and_scale) {
    world_scene w;
    w.world.set_gravity({0, -10, 0});
    // The balls stand 10 m apart so that they cannot touch. After 50 steps of 0.02 s, full gravity
    // gives -10 m/s, half scale gives -5, and the ball without gravity must stay at exactly 0.
    object& a = w.ball("a", {0, 0, 0});
    object& b = w.ball("b", {10, 0, 0});
    object& c = w.ball("c", {20, 0, 0});
    b.get<rigid_body>()->set_gravity_scale(0.5f);
    c.get<rigid_body>()->set_use_gravity(false);
    w.frames(50);
    EXPECT_NEAR(a.get<rigid_body>()->velocity().y, -10.0f, 0.05f);
    EXPECT_NEAR(b.get<rigid_body>()->velocity().y, -5.0f, 0.05f);
    EXPECT_EQ(c.get<rigid_body>()->velocity().y, 0.0f);
}

TEST(physics_body, impulses_change_velocity_at_once_and_forces_for_one_step) {
    world_scene w;
    object& ship = w.ball("ship", {0, 0, 0});
    auto& body = *ship.get<rigid_body>();
    body.set_mass(2.0f);
    w.frames(1);
    // The change is impulse over mass, 4 / 2 = 2 m/s, and can be read before any step. The
    // following 50 steps then cover 2 m.
    body.add_impulse({4, 0, 0});
    EXPECT_NEAR(body.velocity().x, 2.0f, 1e-5f);
    w.frames(50);
    EXPECT_NEAR(ship.position().x, 2.0f, 0.05f);
    body.add_force({0, 100, 0});  // 50 m/s^2 for one 0.02 s step
    w.frames(10);
    // 50 m/s^2 for 0.02 s gives 1 m/s. Nine more steps run before the check, so a force that
    // stayed on would show 10. The test sets no gravity and relies on a new world having none.
    EXPECT_NEAR(body.velocity().y, 1.0f, 1e-3f);
}

TEST(physics_body, script_moves_of_a_dynamic_body_teleport_it_keeping_velocity) {
    world_scene w;
    object& ship = w.ball("ship", {0, 0, 0});
    auto& body = *ship.get<rigid_body>();
    w.frames(1);
    body.set_velocity({1, 0, 0});
    w.frames(1);
    // The jump must not be turned into speed. Keeping 1 m/s, the ship covers 1 m in the next 50
    // steps and ends at 101.
    ship.set_position({100, 0, 0});
    w.frames(50);
    EXPECT_NEAR(ship.position().x, 101.0f, 0.01f);
    body.move_position({0, 50, 0});
    body.move_rotation(angle_axis(90.0f, k_up));
    w.frames(1);
    EXPECT_NEAR(ship.position().y, 50.0f, 0.01f);
    EXPECT_NEAR(angle(ship.rotation(), angle_axis(90.0f, k_up)), 0.0f, 0.1f);
}

TEST(physics_body, continuous_bodies_do_not_tunnel_through_thin_walls) {
    // Each pass builds a new world, so the two modes start from the same state.
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "discrete");
        world_scene w;
        object& wall = w.s.create("wall");
        wall.set_position({0, 0, 10});
        wall.add<box_collider>(vec3(10, 10, 0.1f));
        object& ship = w.ball("ship", {0, 0, 0}, 0.5f);
        auto& body = *ship.get<rigid_body>();
        body.set_continuous(continuous);
        // The wall is 0.1 thick around z 10. Stepping from z 6 to 12 with radius 0.5, the discrete
        // ship ends no step touching it and passes through.
        body.set_velocity({0, 0, 300});  // 6 m per step
        w.frames(5);
        if (continuous) {
            EXPECT_LT(ship.position().z, 10.0f);
        } else {
            EXPECT_GT(ship.position().z, 10.0f);  // the case the option exists for
        }
    }
}

TEST(physics_contact, landing_box_reports_begin_then_persisting_contacts_with_normals) {
    world_scene w;
    w.world.set_gravity({0, -10, 0});
    object& ground = w.s.create("ground");
    ground.add<box_collider>(vec3(20, 1, 20));
    auto& ground_log = ground.add<recorder>(w.events);
    object& crate = w.s.create("crate");
    crate.set_position({0, 3, 0});
    crate.add<box_collider>();
    crate.add<rigid_body>(1.0f);
    auto& crate_log = crate.add<recorder>(w.events);
    // The crate needs about 0.6 s of the 2 s to land, so roughly 70 frames of contact remain. The
    // check for more than 10 therefore needs contacts to be reported while the crate lies still,
    // not just on landing.
    w.frames(100);

    ASSERT_GT(crate_log.contacts.size(), 10u);
    const contact& first = crate_log.contacts.front();
    EXPECT_TRUE(first.began);
    EXPECT_EQ(first.other, &ground);
    // The ground has a collider but no rigid_body, so there is no body to name and the pointer is
    // null.
    EXPECT_EQ(first.other_body, nullptr);
    EXPECT_EQ(first.other_collider, ground.get<box_collider>());
    EXPECT_EQ(first.this_collider, crate.get<box_collider>());
    EXPECT_LT(first.relative_velocity.y, -5.0f);  // falling at about 7 m/s
    ASSERT_FALSE(first.points.empty());
    for (const contact_point& p : first.points) {
        EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // out of the ground toward the crate
        EXPECT_NEAR(p.point.y, 0.5f, 0.1f);    // the first step sinks in a little
    }
    for (size_t i = 1; i < crate_log.contacts.size(); ++i) EXPECT_FALSE(crate_log.contacts[i].began);

    // Each step reports the pair once to both sides. The normal is flipped for each listener and
    // points toward it: +1 for the crate, -1 for the ground.
    ASSERT_EQ(ground_log.contacts.size(), crate_log.contacts.size());
    EXPECT_TRUE(ground_log.contacts.front().began);
    EXPECT_EQ(ground_log.contacts.front().other, &crate);
    EXPECT_NEAR(ground_log.contacts.front().points.front().normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(crate.position().y, 1.0f, 0.02f);
}

TEST(physics_contact, child_colliders_form_one_body_that_hears_contacts) {
    world_scene w;
    w.world.set_gravity({0, -10, 0});
    object& ground = w.s.create("ground");
    ground.add<box_collider>(vec3(20, 1, 20));
    object& ship = w.s.create("ship");
    ship.set_position({0, 3, 0});
    auto& body = ship.add<rigid_body>(5.0f);
    // The ship has no collider of its own, so every contact recorded here comes from a child's box
    // and is passed up to the object holding the body.
    auto& ship_log = ship.add<recorder>(w.events);
    object& left = w.s.create("left", &ship);
    left.set_local_position({-2, 0, 0});
    left.add<box_collider>();
    object& right = w.s.create("right", &ship);
    right.set_local_position({2, 0, 0});
    right.set_local_scale({-1, 1, 1});  // a mirrored part
    right.add<box_collider>();
    w.frames(100);

    EXPECT_EQ(left.get<box_collider>()->attached_body(), &body);
    EXPECT_NEAR(ship.position().y, 1.0f, 0.05f);  // rests on both parts
    EXPECT_NEAR(left.position().y, 1.0f, 0.05f);
    // Staying level shows that both parts carry weight. If the mirrored box were lost, the ship
    // would tip over to that side.
    EXPECT_NEAR(angle(ship.rotation(), identity_rotation()), 0.0f, 1.0f);
    ASSERT_FALSE(ship_log.contacts.empty());
    EXPECT_TRUE(ship_log.contacts.front().began);
    EXPECT_EQ(ship_log.contacts.front().other, &ground);

    // Removing the body leaves the parts as static colliders where they are.
    ship.remove(body);
    w.frames(1);
    EXPECT_EQ(left.get<box_collider>()->attached_body(), nullptr);
    // The ray falls at x 2, where just the mirrored part stands above the ground. It must name
    // that child, not the ship, as its target.
    const auto hit = w.world.raycast({2, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->target, &right);
}

TEST(physics_world_lifetime, components_leave_at_once_and_survive_the_world) {
    auto s = std::make_unique<scene>();
    object& a = s->create("a");
    a.add<box_collider>();
    auto w = std::make_unique<physics_world>(*s);  // takes in what is already there
    EXPECT_EQ(physics_world::of(*s), w.get());
    EXPECT_TRUE(w->raycast({0, 5, 0}, {0, -1, 0}));
    EXPECT_EQ(w->native_object_count(), 1u);

    // A scene keeps the first world it was given. A second one can be built but stays
    // unregistered, and of() goes on returning the first.
    physics_world second(*s);
    EXPECT_FALSE(second.registered());
    EXPECT_EQ(physics_world::of(*s), w.get());

    // No step runs between these calls, so leaving and rejoining the world must happen inside
    // set_active itself for the native count and the raycasts to hold.
    a.set_active(false);
    EXPECT_EQ(w->native_object_count(), 0u);
    EXPECT_FALSE(w->raycast({0, 5, 0}, {0, -1, 0}));
    a.set_active(true);
    EXPECT_TRUE(w->raycast({0, 5, 0}, {0, -1, 0}));

    object& b = s->create("b");
    b.add<rigid_body>();
    b.add<sphere_collider>();
    s->step(k_frame);
    // The world goes first while its components still live in the scene. Moving b and stepping
    // afterwards must not reach into the destroyed world, and neither must the scene's own
    // teardown.
    w.reset();
    EXPECT_EQ(physics_world::of(*s), nullptr);
    b.set_position({1, 1, 1});
    s->step(k_frame);  // components without a world are inert
    s.reset();
}

TEST(physics_world_lifetime, cloned_objects_get_their_own_bodies) {
    world_scene w;
    object& rock = w.s.create("rock");
    rock.set_position({0, 0, 5});
    rock.add<rigid_body>(3.0f, body_kind::kinematic);
    rock.add<box_collider>(vec3(2.0f));
    object& copy = w.s.clone(rock);
    copy.set_position({10, 0, 5});
    // Raycasts read the world's copy of the transforms. No step runs here, so this call is what
    // carries the clone's new position over.
    w.world.sync_transforms();
    EXPECT_EQ(copy.get<rigid_body>()->mass(), 3.0f);
    // Body and collider on one object share a native object, so two objects make 2. A clone that
    // shared the original's would leave 1.
    EXPECT_EQ(w.world.native_object_count(), 2u);
    const auto hit = w.world.raycast({10, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->target, &copy);
}

}  // namespace
}  // namespace platform
