// The recall ghost: where it stands for an aim, when it lets the ship come
// down, and the ghost object made from a real ship meeting a real rock.
#include "ship/ship_recall.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "ship/call_ship_cube.h"
#include "ship/ship_builder.h"
#include "ship/spaceship.h"

using platform::vec3;

namespace {

// A round planet of radius `ground` at the origin with an optional sea at
// `sea` (0: none); the terrain rises to `hill` in directions with x > 0.
class fake_planet final : public flight_planet {
public:
    float ground = 1000.0f, hill = 1000.0f, sea = 0.0f;
    vec3 center() const override { return vec3(0.0f); }
    float planet_dist(const vec3&) const override { return 0.0f; }
    surface_hit surface(const vec3& dir, bool water_filter) const override {
        const vec3 d = platform::normalized(dir);
        float r = d.x > 0.0f ? hill : ground;
        if (water_filter && sea > r) r = sea;
        return {d * r, d};
    }
    float water_level() const override { return sea; }
};

struct placement_case {
    std::string name;
    float hill, sea;
    std::optional<surface_hit> hit;
    vec3 ahead;
    vec3 want_point;  // where the ghost's feet are (before the lift)
    vec3 want_up;
    bool underwater;
};

}  // namespace

TEST(CallShipPlacement, StandsOnTheGroundOrSeaWhereTheAimPoints) {
    const vec3 up(0, 1, 0);
    const vec3 slope = glm::normalize(vec3(0.3f, 1.0f, 0.0f));
    const vec3 east = glm::normalize(vec3(1.0f, 1.0f, 0.0f));
    const std::vector<placement_case> cases = {
        {"a hit on the ground stands there on the hit's normal",
         1000,
         0,
         surface_hit{{0, 1000, 0}, slope},
         {0, 1010, 30},
         {0, 1000, 0},
         slope,
         false},
        // A rock sticking out of the ground: the ghost stands on the ground
        // under it (and so overlaps it), tilted as the rock's face.
        {"a hit on a rock stands on the ground under it",
         1000,
         0,
         surface_hit{{0, 1004, 0}, glm::normalize(vec3(0, 0, -1))},
         {0, 1010, 30},
         {0, 1000, 0},
         glm::normalize(vec3(0, 0, -1)),
         false},
        {"no hit: the ground in the direction of the point ahead", 1000, 0, std::nullopt, east * 1030.0f,
         east * 1000.0f, east, false},
        {"over a lake it floats on the water and is under water",
         1000,
         1002,
         surface_hit{{0, 1000, 0}, up},
         {0, 1010, 30},
         {0, 1002, 0},
         up,
         true},
        {"no hit over the sea: the water's surface, its own normal",
         1000,
         1002,
         std::nullopt,
         {0, 1030, 0},
         {0, 1002, 0},
         up,
         true},
        {"ground above the sea level is dry", 1005, 1002, std::nullopt, east * 1030.0f, east * 1005.0f, east,
         false},
        {"ground exactly at the sea level is dry", 1002, 1002, std::nullopt, east * 1030.0f, east * 1002.0f,
         east, false},
    };
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_planet p;
        p.hill = c.hill;
        p.sea = c.sea;
        const call_ship_place at = PlaceCallShipGhost(p, c.hit, c.ahead);
        EXPECT_NEAR(glm::distance(at.position, c.want_point + c.want_up * k_call_ship_lift), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::distance(at.rotation * platform::k_up, c.want_up), 0.0f, 1e-4f);
        EXPECT_EQ(at.underwater, c.underwater);
    }
}

namespace {

enum class ev { enter_a, enter_b, exit_a, exit_b, wet, dry };

struct can_call_case {
    std::string name;
    std::vector<ev> events;
    bool can_call;
};

}  // namespace

TEST(CallShipCube, CanCallFollowsEveryOverlapAndTheWater) {
    const std::vector<can_call_case> cases = {
        {"new: green", {}, true},
        {"something enters: red", {ev::enter_a}, false},
        {"and leaves: green again", {ev::enter_a, ev::exit_a}, true},
        {"one of two leaves: still red", {ev::enter_a, ev::enter_b, ev::exit_a}, false},
        {"both leave: green", {ev::enter_a, ev::enter_b, ev::exit_b, ev::exit_a}, true},
        {"one rock on two parts counts twice", {ev::enter_a, ev::enter_a, ev::exit_a}, false},
        {"under water: red", {ev::wet}, false},
        {"out of the water: green", {ev::wet, ev::dry}, true},
        {"out of the water onto a rock: red", {ev::wet, ev::enter_a, ev::dry}, false},
        // Overlaps that end over water must not leave the ghost red once dry...
        {"a rock left while over water", {ev::enter_a, ev::wet, ev::exit_a, ev::dry}, true},
        // ...and one that began over water must not show green once dry.
        {"a rock met while over water", {ev::wet, ev::enter_a, ev::dry}, false},
        {"an exit never entered changes nothing", {ev::exit_a}, true},
    };
    for (const can_call_case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::scene s;
        platform::object& a = s.create("rock");
        platform::object& b = s.create("tree");
        auto& cube = s.create("ghost").add<call_ship_cube>();
        for (ev e : c.events) {
            switch (e) {
                case ev::enter_a:
                    cube.on_trigger_enter(a);
                    break;
                case ev::enter_b:
                    cube.on_trigger_enter(b);
                    break;
                case ev::exit_a:
                    cube.on_trigger_exit(a);
                    break;
                case ev::exit_b:
                    cube.on_trigger_exit(b);
                    break;
                case ev::wet:
                    cube.SetInWater(true);
                    break;
                case ev::dry:
                    cube.SetInWater(false);
                    break;
            }
        }
        EXPECT_EQ(cube.CanCall(), c.can_call);
        EXPECT_EQ(cube.color, c.can_call ? k_call_ship_green : k_call_ship_red);
    }
}

TEST(CallShipCube, TheGhostOfARealShipTurnsRedOnARockAndGreenOffIt) {
    platform::scene s;
    platform::physics_world physics(s);
    s.set_fixed_step(0.02f);
    const ship_build_context ctx{&shipped_ship_data(), nullptr, nullptr};
    spaceship& ship = LoadSpaceship(s, nullptr, vec3(0.0f), platform::identity_rotation(),
                                    shipped_ship_data().CopyDefaultShips().front(), ctx);
    ship.Init(ShipState::stay);
    platform::object& rock = s.create("rock");
    rock.set_position({200.0f, 1.0f, 0.0f});
    rock.add<platform::box_collider>(vec3(2.0f));

    call_ship_cube& ghost = MakeCallShipGhost(s, ship, nullptr);
    platform::object& g = ghost.owner();
    EXPECT_FALSE(g.get<spaceship>());
    EXPECT_FALSE(g.get_in_children<ship_chassis>(true));
    ASSERT_TRUE(g.get<platform::rigid_body>());
    EXPECT_TRUE(g.get<platform::rigid_body>()->is_kinematic());
    const auto colliders = g.get_all_in_children<platform::collider>(true);
    ASSERT_FALSE(colliders.empty());
    for (const platform::collider* c : colliders) EXPECT_TRUE(c->is_trigger());
    EXPECT_TRUE(s.find_first<spaceship>() == &ship) << "the real ship is still the only ship";

    // Clear of everything, then over the rock, then clear again. It starts
    // on the real ship, which it overlaps like anything else.
    g.set_position({100.0f, 0.0f, 0.0f});
    s.step(0.05f);
    EXPECT_TRUE(ghost.CanCall());
    g.set_position({200.0f, 0.0f, 0.0f});
    s.step(0.05f);
    EXPECT_FALSE(ghost.CanCall());
    EXPECT_EQ(ghost.color, k_call_ship_red);
    g.set_position({100.0f, 0.0f, 0.0f});
    s.step(0.05f);
    EXPECT_TRUE(ghost.CanCall());
    g.set_position({0.0f, 0.0f, 0.0f});
    s.step(0.05f);
    EXPECT_FALSE(ghost.CanCall()) << "on top of the real ship";
    // A rock destroyed under the ghost leaves it.
    g.set_position({200.0f, 0.0f, 0.0f});
    s.step(0.05f);
    ship.owner().set_position({-300.0f, 0.0f, 0.0f});
    s.step(0.05f);
    ASSERT_FALSE(ghost.CanCall());
    s.destroy(rock);
    s.step(0.05f);
    EXPECT_TRUE(ghost.CanCall());
}
