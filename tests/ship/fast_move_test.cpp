// Fast move's countdown, its fuel clock and the warp's fuel check.
#include "ship/fast_move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct beep {
    float at;
    float pitch;
    bool started;
};

// Runs a countdown at a fixed frame time until it starts the fast move.
std::vector<beep> run_countdown(float dt) {
    fast_move_countdown c;
    std::vector<beep> beeps;
    if (c.Start() & countdown_beep) beeps.push_back({0.0f, c.pitch, false});
    float t = 0.0f;
    for (int frame = 0; c.running && frame < 10000; ++frame) {
        t += dt;
        const std::uint32_t e = c.Step(dt);
        if (e & countdown_beep) beeps.push_back({t, c.pitch, (e & countdown_started) != 0});
    }
    return beeps;
}

}  // namespace

TEST(FastMoveCountdown, BeepsEachSecondWithRisingPitchAndStartsOnTheThird) {
    // Frame times that do and do not divide a second evenly.
    for (const float dt : {1.0f / 60.0f, 0.02f, 0.1f, 1.0f / 30.0f, 0.25f}) {
        SCOPED_TRACE(dt);
        const std::vector<beep> b = run_countdown(dt);
        ASSERT_EQ(b.size(), 4u);
        const float pitches[] = {1.0f, 1.15f, 1.30f, 1.45f};
        for (size_t i = 0; i < b.size(); ++i) {
            EXPECT_NEAR(b[i].at, static_cast<float>(i), dt * 1.01f) << i;
            EXPECT_NEAR(b[i].pitch, pitches[i], 1e-5f) << i;
            EXPECT_EQ(b[i].started, i == 3) << i;
        }
    }
}

TEST(FastMoveCountdown, RingFillsAndNumberCountsDown) {
    fast_move_countdown c;
    c.Start();
    EXPECT_EQ(c.number(), 3);
    EXPECT_FLOAT_EQ(c.fill(), 0.0f);
    for (int i = 0; i < 75; ++i) c.Step(0.02f);  // 1.5 s
    EXPECT_EQ(c.number(), 2);
    EXPECT_NEAR(c.fill(), 0.5f, 1e-4f);
    c.Cancel();
    EXPECT_FALSE(c.running);
    EXPECT_EQ(c.Step(5.0f), countdown_none);
    // A cancelled countdown starts again from the top at pitch 1.
    c.Start();
    EXPECT_EQ(c.number(), 3);
    EXPECT_FLOAT_EQ(c.pitch, 1.0f);
}

TEST(FastMoveStart, RegionAndFuelRules) {
    struct row {
        bool near_orbit;
        std::optional<float> energy;
        fast_move_refusal want;
    } rows[] = {
        {true, std::nullopt, fast_move_refusal::cant_fast_move},
        {true, 50.0f, fast_move_refusal::cant_fast_move},
        {false, 0.005f, fast_move_refusal::fuel_empty},
        {false, 0.0f, fast_move_refusal::fuel_empty},
        {false, 0.02f, fast_move_refusal::none},
        {false, std::nullopt, fast_move_refusal::none},  // no engine: free
    };
    for (const row& r : rows)
        EXPECT_EQ(CheckFastMoveStart(r.near_orbit, r.energy), r.want)
            << r.near_orbit << " " << r.energy.value_or(-1.0f);
}

TEST(FastMoveFuel, BurnsOncePerSecondAndStopsAtZero) {
    struct row {
        float energy;
        float fuel_per_second;
        int seconds_until_stop;  // of fast move, counted by the fuel clock
        float left;
    } rows[] = {
        {0.02f, 1.0f, 1, 0.0f},  // empties in the first second, never below zero
        {3.0f, 1.0f, 3, 0.0f},
        {2.5f, 1.0f, 3, 0.0f},
        {10.0f, 4.0f, 3, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.energy);
        fast_move_fuel fuel;
        float energy = r.energy;
        int stopped_at = -1;
        for (int step = 1; step <= 50 * 10 && stopped_at < 0; ++step) {
            if (fuel.Step(0.02f, &energy, r.fuel_per_second)) stopped_at = step;
            EXPECT_GE(energy, 0.0f);
        }
        EXPECT_EQ(stopped_at, r.seconds_until_stop * 50);
        EXPECT_FLOAT_EQ(energy, r.left);
    }
    // Energy part-way through a second is whole until the second ends.
    fast_move_fuel fuel;
    float energy = 5.0f;
    for (int i = 0; i < 49; ++i) EXPECT_FALSE(fuel.Step(0.02f, &energy, 1.0f));
    EXPECT_FLOAT_EQ(energy, 5.0f);
    EXPECT_FALSE(fuel.Step(0.02f, &energy, 1.0f));
    EXPECT_FLOAT_EQ(energy, 4.0f);
    // Without an engine nothing burns and nothing stops.
    fast_move_fuel free;
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(free.Step(0.02f, nullptr, 1.0f));
}

TEST(WarpFuel, OneWarpOrNothing) {
    struct row {
        float energy, fuel_per_second;
        bool ok;
        float left;
    } rows[] = {
        {100.0f, 50.0f, true, 50.0f},
        {50.0f, 50.0f, true, 0.0f},
        {49.99f, 50.0f, false, 49.99f},
        {0.0f, 50.0f, false, 0.0f},
    };
    for (const row& r : rows) {
        float e = r.energy;
        EXPECT_EQ(TakeWarpFuel(e, r.fuel_per_second), r.ok) << r.energy;
        EXPECT_FLOAT_EQ(e, r.left) << r.energy;
    }
}
