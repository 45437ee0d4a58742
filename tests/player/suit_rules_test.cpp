/*
 * Pins down the suit's arithmetic through functions that take a level and return the next one,
 * without a scene or a player. One call of a step stands for one second; a test feeds the result
 * back in or checks a single value. Levels stay between 0 and 100, and bonuses are percentages
 * taken off the drain.
 */
#include "player/suit_rules.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SuitRules, DrainFactorNeverTurnsADrainIntoAGain) {
    struct row {
        float bonus, factor;
    };
    // Bonuses are clamped to 0 to 100: 150 gives 0 and not -0.5, -20 gives 1 and not 1.2. NaN
    // counts as no bonus.
    for (const row r : {row{0, 1}, row{25, 0.75f}, row{100, 0}, row{150, 0}, row{-20, 1}, row{NAN, 1}})
        EXPECT_FLOAT_EQ(drain_factor(r.bonus), r.factor) << r.bonus;
}

TEST(SuitRules, OxygenUnderAndAboveWater) {
    // 0.2 per second lasts 500 s and refills at 0.4 per second.
    float o = 100.0f;
    // 100 - 499 * 0.2 leaves 0.2; the tolerance absorbs the rounding that builds up over the
    // steps.
    for (int i = 0; i < 499; ++i) o = oxygen_step(o, true, 0.2f, 0).oxygen;
    EXPECT_NEAR(o, 0.2f, 1e-3f);
    // Using up the last of the supply is not yet suffocating; a step that starts from empty is.
    EXPECT_FALSE(oxygen_step(o, true, 0.2f, 0).suffocating);
    const oxygen_result empty = oxygen_step(0.0f, true, 0.2f, 0);
    EXPECT_TRUE(empty.suffocating);
    EXPECT_EQ(empty.oxygen, 0.0f);
    EXPECT_NEAR(oxygen_step(50.0f, false, 0.2f, 0).oxygen, 50.4f, 1e-4f);
    EXPECT_EQ(oxygen_step(99.9f, false, 0.2f, 0).oxygen, 100.0f);
    EXPECT_NEAR(oxygen_step(50.0f, true, 0.2f, 25.0f).oxygen, 49.85f, 1e-4f);
    // A module of 100 % or more holds the supply where it is.
    EXPECT_EQ(oxygen_step(50.0f, true, 0.2f, 100.0f).oxygen, 50.0f);
    EXPECT_EQ(oxygen_step(50.0f, true, 0.2f, 250.0f).oxygen, 50.0f);
}

TEST(SuitRules, RunningEnergy) {
    run_energy_result r = run_energy_step(10.0f, true, 2.0f, 0);
    EXPECT_FLOAT_EQ(r.energy, 8.0f);
    EXPECT_FALSE(r.stop_running);
    // Rest restores at twice the drain: 10 + 2 * 2 = 14.
    EXPECT_FLOAT_EQ(run_energy_step(10.0f, false, 2.0f, 0).energy, 14.0f);
    // Unlike oxygen, the step that reaches zero already reports the stop.
    r = run_energy_step(1.5f, true, 2.0f, 0);
    EXPECT_EQ(r.energy, 0.0f);
    EXPECT_TRUE(r.stop_running);
    EXPECT_EQ(run_energy_step(99.0f, false, 2.0f, 0).energy, 100.0f);
    EXPECT_FLOAT_EQ(run_energy_step(10.0f, true, 2.0f, 50.0f).energy, 9.0f);
    EXPECT_FLOAT_EQ(run_energy_step(10.0f, true, 2.0f, 120.0f).energy, 10.0f);
}

TEST(SuitRules, ThresholdsAnnounceOnceWithHalvesToEven) {
    EXPECT_EQ(threshold_to_announce(24.5f, 0), std::nullopt);  // rounds to 24
    // The second argument is the threshold announced last: 25.4 rounds to 25 and is reported after
    // 0, but not again after 25.
    EXPECT_EQ(threshold_to_announce(25.4f, 0), 25);
    EXPECT_EQ(threshold_to_announce(25.4f, 25), std::nullopt);
    EXPECT_EQ(threshold_to_announce(75.0f, 0), 75);
    // The half goes to the even 10, which is a threshold; rounding halves up would give 11 and
    // miss it.
    EXPECT_EQ(threshold_to_announce(10.5f, 0), 10);
    EXPECT_EQ(threshold_to_announce(11.5f, 0), std::nullopt);  // 12
    EXPECT_FLOAT_EQ(protection_after_hit(26.0f, 1.5f, 0), 24.5f);
    EXPECT_EQ(protection_after_hit(1.0f, 5.0f, 0), 0.0f);
}

TEST(SuitRules, FillUsesRealDivision) {
    // Integer division would give 0 here.
    EXPECT_FLOAT_EQ(fill_fraction(50, 100), 0.5f);
    EXPECT_FLOAT_EQ(fill_fraction(1, 3), 1.0f / 3.0f);
    // A zero maximum yields an empty bar instead of a division by zero.
    EXPECT_EQ(fill_fraction(5, 0), 0.0f);
    EXPECT_EQ(fill_fraction(-5, 100), 0.0f);
    EXPECT_EQ(fill_fraction(150, 100), 1.0f);
}
