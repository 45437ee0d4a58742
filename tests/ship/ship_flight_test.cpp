// The flight model over a fake sphere planet and a flat floor.
#include "ship/ship_flight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using platform::quat;
using platform::vec3;

namespace {

constexpr float k_step = 0.02f;

// A smooth ball: the surface is `radius` from the centre, the region
// reaches `region` beyond it.
class ball final : public flight_planet {
public:
    vec3 c{0.0f};
    float radius = 1000.0f;
    float region = 500.0f;
    float sea = 0.0f;
    vec3 center() const override { return c; }
    float planet_dist(const vec3& ship) const override { return (glm::length(ship - c) - radius) / region; }
    surface_hit surface(const vec3& dir, bool water_filter) const override {
        const float r = water_filter ? std::max(radius, sea) : radius;
        return {c + glm::normalize(dir) * r, glm::normalize(dir)};
    }
    float water_level() const override { return sea; }
};

// Ground at y = floor (x, z anywhere); a sea may lie over it.
class floor_world final : public flight_world {
public:
    float floor = 0.0f;
    std::optional<surface_hit> ray(const vec3& o, const vec3& d, float length) override {
        if (d.y >= -1e-6f) return std::nullopt;
        const float t = (floor - o.y) / d.y;
        if (t < 0.0f || t > length) return std::nullopt;
        return surface_hit{o + d * t, {0.0f, 1.0f, 0.0f}};
    }
};

ship_flight flying(const vec3& at, const quat& r = platform::identity_rotation()) {
    ship_flight f;
    f.body = {at, r};
    f.Init(ShipState::fly);
    return f;
}

}  // namespace

TEST(ShipFlight, SpeedFarFromPlanetsAndDeepInARegion) {
    ship_flight f;
    struct row {
        std::optional<float> depth;
        float speed;
    } rows[] = {{std::nullopt, 300.0f}, {0.5f, 210.0f}, {0.0f, 120.0f},
                {-0.3f, 120.0f},        {1.0f, 300.0f}, {2.0f, 300.0f}};
    for (const row& r : rows) EXPECT_FLOAT_EQ(f.SpeedAt(r.depth), r.speed);

    // With the smoothed throttle at 1 the ship covers 300 units a second in space.
    ship_flight s = flying(vec3(0.0f));
    s.move_input = s.move_cur_speed = 1.0f;
    for (int i = 0; i < 50; ++i) s.Step(k_step, nullptr);
    EXPECT_NEAR(s.body.position.z, 300.0f, 0.01f);
}

TEST(ShipFlight, ThrottleAndTurnsAreSmoothedPerStep) {
    ship_flight f = flying(vec3(0.0f));
    f.GasInput(1.0f);
    float last = 0.0f;
    for (int i = 0; i < 5; ++i) {
        f.Step(k_step, nullptr);
        // 0.1 × dt of what is left, each step.
        EXPECT_NEAR(f.move_cur_speed, last + (1.0f - last) * 0.1f * k_step, 1e-6f);
        last = f.move_cur_speed;
    }
    EXPECT_LT(f.move_cur_speed, 0.01f);

    f.rotation_input.y = 1.0f;
    f.Step(k_step, nullptr);
    EXPECT_NEAR(f.rot_cur.y, 2.0f * k_step, 1e-6f);
    // Far from planets nothing levels the ship.
    EXPECT_EQ(f.planet_rotation.z, 0.0f);
    // Gas is refused during a fast move.
    f.state = ShipState::fast_move;
    f.GasInput(0.2f);
    EXPECT_EQ(f.move_input, 1.0f);
}

TEST(ShipFlight, LevellingRollsBackTowardLevelAndRollingSuppressesIt) {
    const ball b;  // centre below the ship
    const vec3 at(0.0f, 1200.0f, 0.0f);
    struct row {
        float roll;
        float sign;  // of the command
    } rows[] = {{0.0f, 0.0f}, {10.0f, -1.0f}, {-10.0f, 1.0f}, {90.0f, -1.0f}, {-120.0f, 1.0f}};
    for (const row& r : rows) {
        const flight_pose p{at, platform::angle_axis(r.roll, platform::k_forward)};
        const float cmd = ship_flight::Levelling(p, b.c);
        if (r.sign == 0.0f) {
            EXPECT_NEAR(cmd, 0.0f, 1e-4f) << r.roll;
        } else {
            EXPECT_EQ(cmd > 0.0f ? 1.0f : -1.0f, r.sign) << r.roll;
        }
    }
    // Flown for a while, a rolled ship comes back level.
    ship_flight f = flying(at, platform::angle_axis(25.0f, platform::k_forward));
    f.rotation_speed = 60.0f;
    f.collision_dist = 1.0f;
    for (int i = 0; i < 1500; ++i) f.Step(k_step, &b);
    EXPECT_GT(glm::dot(f.body.up(), vec3(0, 1, 0)), 0.999f);
    // Holding a roll button takes the levelling away; letting go brings it back.
    f.RotationInput(1.0f);
    f.body.rotation = f.rotation = platform::angle_axis(25.0f, platform::k_forward);
    f.Step(k_step, &b);
    EXPECT_EQ(f.planet_rotation.z, 0.0f);
    f.RotationInput(0.0f);
    f.Step(k_step, &b);
    EXPECT_LT(f.planet_rotation.z, 0.0f);
}

TEST(ShipFlight, SlidesAlongTheSurfaceAndIsPushedOutFromBelow) {
    ball b;
    struct row {
        float height;  // above the surface at the start
        vec3 heading;
    } rows[] = {{5.0f, {0, 0, 1}}, {-3.0f, {0, 0, 1}}, {20.0f, glm::normalize(vec3(0, -1, 0.05f))}};
    for (const row& r : rows) {
        const vec3 at(0.0f, b.radius + r.height, 0.0f);
        ship_flight f = flying(at, platform::look_rotation(r.heading, {0, 1, 0.01f}));
        f.collision_dist = 10.0f;
        f.in_planet_speed = 300.0f;  // as fast as it goes: 6 units a step
        f.move_input = f.move_cur_speed = 1.0f;
        float lowest = 1e9f;
        for (int i = 0; i < 100; ++i) {
            f.Step(k_step, &b);
            lowest = std::min(lowest, glm::length(f.body.position - b.c) - b.radius);
        }
        // Never below the hover height after the first step, never through the ground.
        EXPECT_GE(lowest, 10.0f - 1e-2f) << r.height;
    }
}

TEST(ShipFlight, LandsInTwoSegmentsUprightFacingItsHeading) {
    floor_world w;
    ship_flight f = flying({0.0f, 8.0f, 0.0f}, platform::euler(0.0f, 30.0f, 5.0f));
    f.collision_dist = 1.0f;
    ASSERT_TRUE(f.StartLanding(false, w, nullptr));
    EXPECT_EQ(f.state, ShipState::landing);
    EXPECT_TRUE(f.kinematic());
    int steps = 0;
    std::uint32_t ev = 0;
    while (f.state == ShipState::landing && steps < 100) {
        ev |= f.Step(k_step, nullptr);
        ++steps;
    }
    EXPECT_EQ(steps, 20);  // two segments of 0.2 s
    EXPECT_TRUE(ev & flight_landed);
    EXPECT_EQ(f.state, ShipState::stay);
    EXPECT_NEAR(f.body.position.y, 0.0f, 1e-4f);  // where the tilted down axis met the ground
    EXPECT_LT(glm::length(f.body.position), 1.0f);
    EXPECT_GT(glm::dot(f.body.up(), vec3(0, 1, 0)), 0.9999f);
    const vec3 heading = platform::euler(0.0f, 30.0f, 0.0f) * platform::k_forward;
    EXPECT_GT(glm::dot(f.body.forward(), heading), 0.999f);
}

TEST(ShipFlight, LandingIsRefusedTooHighOverTheSeaAndWhenNotFlying) {
    floor_world w;
    ship_flight high = flying({0.0f, 40.0f, 0.0f});
    EXPECT_FALSE(high.StartLanding(false, w, nullptr));
    EXPECT_EQ(high.state, ShipState::fly);

    // A sea floor within reach: refused.
    ball sea;
    sea.c = {0.0f, -1000.0f, 0.0f};
    sea.sea = 1003.0f;
    ship_flight wet = flying({0.0f, 6.0f, 0.0f});
    EXPECT_FALSE(wet.StartLanding(false, w, &sea));

    ship_flight standing;
    standing.body.position = {0.0f, 2.0f, 0.0f};
    EXPECT_FALSE(standing.StartLanding(false, w, nullptr));
    EXPECT_TRUE(standing.StartLanding(true, w, nullptr));  // recall forces it
}

TEST(ShipFlight, TakeOffRisesOnceAndOnlyFromStanding) {
    ship_flight f;
    f.body = {{0.0f, 0.0f, 0.0f}, platform::identity_rotation()};
    EXPECT_TRUE(f.Init(ShipState::stay) & flight_landed);
    EXPECT_TRUE(f.StartToFly(nullptr));
    EXPECT_EQ(f.state, ShipState::start);
    EXPECT_FALSE(f.StartToFly(nullptr));  // a second press during take-off does nothing
    std::uint32_t ev = 0;
    for (int i = 0; i < 20 && f.state == ShipState::start; ++i) ev |= f.Step(k_step, nullptr);
    EXPECT_EQ(f.state, ShipState::fly);
    EXPECT_TRUE(ev & flight_took_off);
    EXPECT_FALSE(ev & flight_station_freed);
    EXPECT_NEAR(f.body.position.y, 10.0f, 1e-4f);
    EXPECT_FALSE(f.kinematic());
    // A big ship rises above the height it will hover at.
    ship_flight big;
    big.collision_dist = 12.0f;
    EXPECT_GT(big.take_off_height(), 12.0f);
    EXPECT_GT(big.landing_reach(), big.take_off_height() + 12.0f);
}

TEST(ShipFlight, StationLaneIsFlownInReverseWithItsFacings) {
    // A lane in docking order: from the entrance inward along +x, then down.
    const std::vector<flight_pose> lane = {
        {{0, 0, 0}, platform::look_rotation({1, 0, 0})},
        {{20, 0, 0}, platform::look_rotation({1, 0, 0})},
        {{20, -10, 0}, platform::look_rotation({1, 0, 0})},
    };
    ship_flight f = flying({-30.0f, 0.0f, 0.0f}, platform::look_rotation({1, 0, 0}));
    f.GoToLanding(lane, true);
    std::uint32_t ev = 0;
    for (int i = 0; i < 100 && f.state == ShipState::landing; ++i) ev |= f.Step(k_step, nullptr);
    EXPECT_EQ(f.state, ShipState::stay);
    EXPECT_NEAR(glm::distance(f.body.position, lane.back().position), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(f.body.forward(), vec3(1, 0, 0)), 0.999f);

    ASSERT_TRUE(f.StartToFly(&lane));
    ev = 0;
    for (int i = 0; i < 100 && f.state == ShipState::start; ++i) ev |= f.Step(k_step, nullptr);
    EXPECT_EQ(f.state, ShipState::fly);
    EXPECT_TRUE(ev & flight_station_freed);
    EXPECT_NEAR(glm::distance(f.body.position, lane.front().position), 0.0f, 1e-3f);
    // Out of the entrance backward along the lane: facing out.
    EXPECT_GT(glm::dot(f.body.forward(), vec3(-1, 0, 0)), 0.999f);
    // An empty lane is refused.
    f.state = ShipState::stay;
    const std::vector<flight_pose> none;
    EXPECT_FALSE(f.StartToFly(&none));
}

// The floating origin moves the world while the ship follows a lane or a
// landing: the path moves with it, so the ship neither jumps back toward the
// old coordinates nor ends off the pad.
TEST(ShipFlight, AnOriginShiftMidPathMovesThePathAlong) {
    const std::vector<flight_pose> lane = {
        {{0, 0, 0}, platform::look_rotation({1, 0, 0})},
        {{20, 0, 0}, platform::look_rotation({1, 0, 0})},
        {{20, -10, 0}, platform::look_rotation({1, 0, 0})},
    };
    const vec3 delta(-468533.4f, 85583.9f, 224476.0f);
    for (int shift_at : {0, 1, 7, 12}) {  // the start's own step, mid-segment, later segments
        ship_flight f = flying({-30.0f, 0.0f, 0.0f}, platform::look_rotation({1, 0, 0}));
        f.GoToLanding(lane, true);
        float longest = 0.0f;
        for (int i = 0; i < 100 && f.state == ShipState::landing; ++i) {
            if (i == shift_at) f.OriginShifted(delta);  // the component moved the body by delta too
            const vec3 before = f.body.position;
            f.Step(k_step, nullptr);
            longest = std::max(longest, glm::distance(f.body.position, before));
        }
        EXPECT_EQ(f.state, ShipState::stay) << "shift at step " << shift_at;
        EXPECT_NEAR(glm::distance(f.body.position, lane.back().position + delta), 0.0f, 0.25f)
            << "shift at step " << shift_at;
        EXPECT_LT(longest, 40.0f) << "a step jumped, shift at step " << shift_at;
    }
}

TEST(ShipFlight, AContactKnocksBackForASecondThenFlies) {
    ship_flight f = flying(vec3(0.0f));
    f.move_input = f.move_cur_speed = 0.8f;
    f.rotation_input.x = 1.0f;
    const auto impulse = f.Contact({0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(impulse);
    EXPECT_EQ(*impulse, vec3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(f.state, ShipState::collision);
    EXPECT_EQ(f.move_input, 0.0f);
    EXPECT_FALSE(f.Contact({0, 0, 1}));  // not again while knocked back
    const quat before = f.body.rotation;
    int steps = 0;
    std::uint32_t ev = 0;
    while (f.state == ShipState::collision && steps < 200) {
        ev |= f.Step(k_step, nullptr);
        ++steps;
        if (f.state == ShipState::collision) {
            EXPECT_EQ(f.body.rotation, before);  // no steering meanwhile
        }
    }
    EXPECT_EQ(steps, 50);
    EXPECT_TRUE(ev & flight_recovered);
    // Standing, landing and taking off ships ignore contacts.
    ship_flight standing;
    EXPECT_FALSE(standing.Contact({0, 1, 0}));
}

TEST(ShipFlight, StatesAndTheEnginePitch) {
    struct row {
        ShipState init;
        ShipState state;
        std::uint32_t event;
    } rows[] = {{ShipState::stay, ShipState::stay, flight_landed},
                {ShipState::fly, ShipState::fly, flight_took_off},
                {ShipState::landing, ShipState::fly, flight_took_off},
                {ShipState::collision, ShipState::fly, flight_took_off}};
    for (const row& r : rows) {
        ship_flight f;
        EXPECT_EQ(f.Init(r.init), r.event);
        EXPECT_EQ(f.state, r.state);
        EXPECT_EQ(f.kinematic(), r.state == ShipState::stay);
    }
    ship_flight f;
    EXPECT_FLOAT_EQ(f.EnginePitch(), 0.5f);
    f.move_input = 0.5f;
    EXPECT_FLOAT_EQ(f.EnginePitch(), 0.75f);
    f.rotation_input = {1.0f, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(f.EnginePitch(), 1.0f);
}
