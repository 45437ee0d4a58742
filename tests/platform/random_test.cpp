/*
 * Pins three random number generators to exact outputs, so that anything replayed from a seed
 * stays the same. Most tests seed a generator, draw from it and compare numbers with ==; others
 * load a state worked out backwards so that the next raw value is known, which reaches the edges
 * of a range directly. Because each draw advances the state, the order and number of draws matter
 * as much as the values. Long runs from fixed seeds check bounds and even spread, and they give
 * the same result on every run.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// A state whose next raw output is `raw`: with w == 0 the step returns
// t ^ (t >> 8) where t = x ^ (x << 11), and both maps can be undone.
xorshift_state state_giving(std::uint32_t raw) {
    // Undoing t ^ (t >> 8) takes shifts of 8, 16 and 24; the next one would be 32 and leave
    // nothing. For raw 0x100, t is 0x101, and 0x101 ^ 0x1 gives 0x100 again.
    const std::uint32_t t = raw ^ (raw >> 8) ^ (raw >> 16) ^ (raw >> 24);
    const std::uint32_t x = t ^ (t << 11) ^ (t << 22);
    // The two ones do not affect the next output, but they keep the state from being all zero when
    // raw is 0, which set_state would refuse.
    return {x, 1, 1, 0};
}

TEST(XorshiftRandom, GoldenRawSequences) {
    // Checked against an independent implementation of the documented
    // seeding and step.
    struct row {
        std::int32_t seed;
        std::vector<std::uint32_t> raw;
    };
    const row rows[] = {
        {0, {1900725608u, 1900725064u, 559296695u, 107079455u, 556204862u}},
        {42, {3900408612u, 3041846442u, 3457494728u, 4029378588u, 3296571294u}},
        {-1, {3241346346u, 2151718355u, 4245402445u}},
    };
    for (const auto& r : rows) {
        xorshift_random g(r.seed);
        for (std::size_t i = 0; i < r.raw.size(); ++i)
            EXPECT_EQ(r.raw[i], g.next_uint()) << "seed " << r.seed << " draw " << i;
    }
    // With x at 0 the first draw depends on w alone: 1900727105 ^ (1900727105 >> 19) is
    // 1900725608, the first value in the row for seed 0.
    EXPECT_EQ((xorshift_state{0, 1, 1812433255u, 1900727105u}), xorshift_random(0).state());
}

TEST(XorshiftRandom, GoldenDraws) {
    xorshift_random ints(7);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(ints.range(3, 7));
    EXPECT_EQ((std::vector<int>{3, 6, 6, 6, 6, 5, 5, 3}), got);

    xorshift_random unit(12345);
    for (const float expected : {0.291282088f, 0.230309278f, 0.436992228f, 0.382625043f})
        EXPECT_EQ(expected, unit.value());
    // The same seed as above draws the same fractions, now stretched: 0.291282088 * 20 - 10 is
    // about -4.17436.
    xorshift_random wide(12345);
    for (const float expected : {-4.17435837f, -5.39381456f, -1.26015556f, -2.34749937f})
        EXPECT_EQ(expected, wide.range(-10.0f, 10.0f));

    // Rejection rounds are part of the sequence: three points, then the state.
    xorshift_random disc(1);
    const vec2 expected[] = {
        {0.283486038f, 0.230855852f}, {0.848672867f, 0.265246302f}, {-0.818264723f, -0.553018987f}};
    for (const auto& p : expected) EXPECT_EQ(p, disc.inside_unit_circle());
    // The points alone would not show a wrong number of rejected tries after the last one; the
    // state does.
    EXPECT_EQ((xorshift_state{2786044823u, 971816319u, 764125581u, 605854550u}), disc.state());
}

TEST(XorshiftRandom, IntegerRangeMapsRawByModulo) {
    struct row {
        std::uint32_t raw;
        int min, max, expected;
    };
    // The result is min + raw % (max - min). The widest span does not fit in a signed int, so it
    // needs unsigned arithmetic: 0xFFFFFFFE % 0xFFFFFFFF leaves 4294967294, which from INT_MIN
    // lands on INT_MAX - 1. An empty span must not reach the modulo, as it would divide by zero.
    const row rows[] = {
        {5, -2, 3, -2},                            // 5 % 5 == 0
        {4, -2, 3, 2},                             // top of the range, max excluded
        {0xFFFFFFFFu, 0, 10, 5},                   // 4294967295 % 10
        {0xFFFFFFFFu, INT_MIN, INT_MAX, INT_MIN},  // widest span 2^32 - 1
        {0xFFFFFFFEu, INT_MIN, INT_MAX, INT_MAX - 1},
        {123, 9, 9, 9},  // empty range gives min
        {123, 9, 2, 9},  // reversed range gives min
        {123, 4, 5, 4},
    };
    for (const auto& r : rows) {
        xorshift_random g;
        ASSERT_TRUE(g.set_state(state_giving(r.raw)));
        EXPECT_EQ(r.expected, g.range(r.min, r.max)) << r.raw << " in [" << r.min << ", " << r.max << ")";
    }
}

TEST(XorshiftRandom, FloatRangeIncludesBothEnds) {
    struct row {
        std::uint32_t raw;
        float min, max, expected;
    };
    // The fraction is the low 23 bits over 2^23 - 1, so 0x007FFFFF gives exactly 1 and 0xFF800000
    // gives 0. The ends are compared exactly, so rounding may not push a result past 360 or short
    // of it.
    const row rows[] = {
        {0x00000000u, 0.0f, 1.0f, 0.0f},      {0x007FFFFFu, 0.0f, 1.0f, 1.0f},
        {0xFF800000u, -3.5f, 10.1f, -3.5f},  // only the low 23 bits count
        {0xFFFFFFFFu, -3.5f, 10.1f, 10.1f},   {0x007FFFFFu, 10.1f, -3.5f, -3.5f},  // ends in either order
        {0x007FFFFFu, 1e-3f, 360.0f, 360.0f}, {0x00000000u, 1e-3f, 360.0f, 1e-3f},
        {0x00123456u, 2.0f, 2.0f, 2.0f},
    };
    for (const auto& r : rows) {
        xorshift_random g;
        ASSERT_TRUE(g.set_state(state_giving(r.raw)));
        EXPECT_EQ(r.expected, g.range(r.min, r.max)) << std::hex << r.raw;
    }
}

TEST(XorshiftRandom, DrawsStayInRange) {
    xorshift_random g(99);
    for (int i = 0; i < 20000; ++i) {
        const int n = g.range(-5, 6);
        ASSERT_GE(n, -5);
        ASSERT_LT(n, 6);
        const float f = g.range(-2.0f, 0.5f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 0.5f);
    }
}

TEST(XorshiftRandom, PointsAndRotationsAreWellFormed) {
    // The fixed seed makes these statistical checks repeatable. Over 20000 samples the mean of
    // evenly spread directions has a length of about 0.007, well inside the limits below.
    xorshift_random g(2024);
    vec3 sum_sphere(0.0f), sum_rotated(0.0f);
    int outer_disc = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const vec2 c = g.inside_unit_circle();
        ASSERT_LE(c.x * c.x + c.y * c.y, 1.0f);
        if (glm::length(c) > 0.9f) ++outer_disc;
        const vec3 s = g.inside_unit_sphere();
        ASSERT_LE(s.x * s.x + s.y * s.y + s.z * s.z, 1.0f);
        sum_sphere += s;
        ASSERT_NEAR(1.0f, glm::length(g.on_unit_sphere()), 1e-5f);
        const quat q = g.rotation();
        ASSERT_NEAR(1.0f, glm::length(q), 1e-5f);
        sum_rotated += q * vec3(0, 0, 1);
    }
    // Uniform over the disc: the outer ring (r > 0.9) holds 19% of the area.
    EXPECT_NEAR(0.19, static_cast<double>(outer_disc) / n, 0.02);
    EXPECT_LT(glm::length(sum_sphere / float(n)), 0.02f);
    EXPECT_LT(glm::length(sum_rotated / float(n)), 0.03f);
}

TEST(XorshiftRandom, EveryScalarDrawTakesExactlyOneStep) {
    xorshift_random a(5), b(5);
    a.range(0, 10);
    // Reversed and empty ranges have a fixed result but still use up a step, so a range that
    // becomes empty does not shift the draws after it.
    a.range(10, 0);
    a.range(3, 3);
    a.range(0.0f, 1.0f);
    a.value();
    for (int i = 0; i < 5; ++i) b.next_uint();
    EXPECT_EQ(b.state(), a.state());
}

TEST(XorshiftRandom, SaveAndRestoreState) {
    xorshift_random g(77);
    g.range(0, 100);
    const xorshift_state saved = g.state();
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 10; ++i) first.push_back(g.next_uint());
    ASSERT_TRUE(g.set_state(saved));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(first[i], g.next_uint());

    EXPECT_FALSE(g.set_state(xorshift_state{}));  // would yield zeros for ever
    // A refused state must leave the generator working, so the next draw cannot be the zero that
    // an all-zero state would give.
    EXPECT_NE(0u, g.next_uint());
}

TEST(XorshiftRandom, GlobalInstanceIsSharedAndReseedable) {
    // Seeding first makes the result independent of draws made by earlier tests. The local
    // generator must then repeat the same kinds of draw in the same order.
    global_random().set_seed(31337);
    const int a = global_random().range(0, 1000000);
    const float b = global_random().value();
    xorshift_random local(31337);
    EXPECT_EQ(local.range(0, 1000000), a);
    EXPECT_EQ(local.value(), b);
}

TEST(Xorshift32, GoldenSequencesAndTheZeroState) {
    // Effects and stand-in identifiers replay these per seed.
    struct row {
        std::uint32_t state;
        std::uint32_t raw[3];
    };
    const row rows[] = {
        {1u, {270369u, 67634689u, 2647435461u}},
        {0u, {1359758873u, 3761132862u, 2075758394u}},  // zero starts from 0x9e3779b9
        {0x9e3779b9u, {1359758873u, 3761132862u, 2075758394u}},
    };
    for (const auto& r : rows) {
        std::uint32_t state = r.state;
        for (std::uint32_t want : r.raw) {
            // The function updates the state in place and returns it. From 1, the left shift by 13
            // gives 8193, the right shift by 17 adds nothing, and 8193 ^ (8193 << 5) is 270369.
            EXPECT_EQ(xorshift32(state), want) << "from " << r.state;
            EXPECT_EQ(state, want);
        }
    }
}

TEST(SubtractiveRandom, GoldenSequences) {
    subtractive_random zero(0);
    for (const int v : {1559595546, 1755192844, 1649316166, 1198642031, 442452829}) EXPECT_EQ(v, zero.next());

    subtractive_random forty_two(42);
    for (const int v : {66, 14, 12, 52, 16, 26, 72, 51, 17, 76}) EXPECT_EQ(v, forty_two.next(100));

    // Seeds above the seed constant take the wrap-around path of the seeding.
    subtractive_random big(INT_MAX);
    // The first two values equal those of seed 0, so only the third, ending in 172 instead of 166,
    // tells the two seeds apart.
    for (const int v : {1559595546, 1755192844, 1649316172}) EXPECT_EQ(v, big.next());
}

TEST(SubtractiveRandom, SeedSignAndExtremes) {
    // The sign of a seed is ignored. INT_MIN has no positive counterpart in an int, so it is
    // paired with INT_MAX.
    const std::int32_t pairs[][2] = {{1, -1}, {123456789, -123456789}, {INT_MAX, INT_MIN}};
    for (const auto& p : pairs) {
        subtractive_random a(p[0]), b(p[1]);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next()) << p[0] << " vs " << p[1];
    }
}

TEST(SubtractiveRandom, RangesAndLongRuns) {
    subtractive_random g(2024);
    for (int i = 0; i < 20000; ++i) {
        const int raw = g.next();
        ASSERT_GE(raw, 0);
        // INT_MAX itself is excluded.
        ASSERT_LT(raw, INT_MAX);
        const int v = g.next(62);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 62);
        const double d = g.next_double();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(0, g.next(1));
    // A limit of zero or below gives 0 and does not fail.
    EXPECT_EQ(0, g.next(0));
    EXPECT_EQ(0, g.next(-7));
}

}  // namespace
}  // namespace platform
