/*
 * Compares curve::evaluate with values worked out by hand. A key lists its time, value, incoming
 * tangent and outgoing tangent, and between two keys the curve is a cubic Hermite segment shaped
 * by the left key's outgoing and the right key's incoming tangent. The tests cover that formula
 * first, then the cases it can't handle alone: no keys, times outside the keys, infinite tangents
 * and keys that share a time.
 */
#include "platform/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(Curve, EmptyAndSingleKey) {
    // Without keys the result is 0. A single key gives its value at the times before, on and after
    // it, whatever its tangents are.
    EXPECT_EQ(0.0f, curve().evaluate(0.5f));
    const curve one({{0.3f, 7.0f, 1.0f, 1.0f}});
    for (const float t : {-1.0f, 0.3f, 0.5f, 2.0f}) EXPECT_EQ(7.0f, one.evaluate(t)) << t;
}

TEST(Curve, HitsKeysAndClampsOutside) {
    const curve c({{0.0f, 1.0f, 0.0f, 2.0f}, {0.5f, 3.0f, -1.0f, 4.0f}, {1.0f, -2.0f, 0.5f, 0.0f}});
    EXPECT_EQ(1.0f, c.evaluate(0.0f));
    EXPECT_EQ(3.0f, c.evaluate(0.5f));
    EXPECT_EQ(-2.0f, c.evaluate(1.0f));
    EXPECT_EQ(1.0f, c.evaluate(-5.0f));
    EXPECT_EQ(-2.0f, c.evaluate(5.0f));
    // NaN fails every ordered comparison, so it can slip past range checks written as t < first or
    // t > last. It is expected to give the first key's value.
    EXPECT_EQ(1.0f, c.evaluate(std::numeric_limits<float>::quiet_NaN()));
}

TEST(Curve, HermiteMidpoints) {
    // Hand-derived: at s = 1/2, h00 = h01 = 1/2, h10 = 1/8, h11 = -1/8, so
    // v = (v0 + v1) / 2 + dt * (out0 - in1) / 8.
    struct row {
        curve_key k0, k1;
        float expected;
    };
    // By the formula the hump gives 0 + 1 * (2 - -2) / 8 = 0.5. The last row has half those slopes
    // but twice the span, 2 * (1 - -1) / 8, and so the same 0.5.
    const row rows[] = {
        {{0, 0, 0, 0}, {1, 1, 0, 0}, 0.5f},   // ease in-out
        {{0, 0, 0, 1}, {1, 1, 1, 0}, 0.5f},   // straight line
        {{0, 0, 0, 4}, {1, 0, 4, 0}, 0.0f},   // symmetric S: slopes cancel
        {{0, 0, 0, 2}, {1, 0, -2, 0}, 0.5f},  // hump
        {{0, 1, 0, 0}, {2, 3, 0, 0}, 2.0f},   // span of 2
        {{2, 0, 0, 1}, {4, 0, -1, 0}, 0.5f},  // span of 2 scales tangents
    };
    for (const auto& r : rows) {
        const curve c({r.k0, r.k1});
        EXPECT_FLOAT_EQ(r.expected, c.evaluate((r.k0.time + r.k1.time) / 2.0f));
    }
    // Off-centre point: s = 1/4 with zero tangents gives 3s^2 - 2s^3 = 5/32.
    EXPECT_FLOAT_EQ(5.0f / 32.0f, curve::ease_in_out(0, 0, 1, 1).evaluate(0.25f));
}

TEST(Curve, HelpersAndKeyOrder) {
    const curve line = curve::linear(1.0f, 10.0f, 3.0f, 20.0f);
    // The slope is (20 - 10) / (3 - 1) = 5 per unit of time.
    for (const float t : {1.0f, 1.5f, 2.0f, 2.9f})
        EXPECT_NEAR(10.0f + 5.0f * (t - 1.0f), line.evaluate(t), 1e-5f);
    EXPECT_EQ(20.0f, line.evaluate(9.0f));
    EXPECT_EQ(4.0f, curve::constant(0.0f, 1.0f, 4.0f).evaluate(0.37f));

    // Keys given out of order are sorted; add_key keeps the order.
    curve c({{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}});
    // Once sorted, the keys run from (0, 0) to (1, 1) with slope 1 at both ends, which is a
    // straight line.
    EXPECT_FLOAT_EQ(0.5f, c.evaluate(0.5f));
    c.add_key({2.0f, 0.0f, 0.0f, 0.0f});
    // This key belongs between the first two. Left at the end of the list, it would not be hit at
    // 0.5.
    c.add_key({0.5f, 5.0f, 0.0f, 0.0f});
    ASSERT_EQ(4u, c.keys().size());
    EXPECT_EQ(5.0f, c.evaluate(0.5f));
    EXPECT_EQ(0.0f, c.evaluate(2.0f));
}

TEST(Curve, InfiniteTangentMakesAStep) {
    const float inf = std::numeric_limits<float>::infinity();
    const curve c({{0.0f, 1.0f, 0.0f, inf}, {1.0f, 5.0f, 0.0f, 0.0f}});
    // Put into the formula, an infinite slope would give infinity or NaN, so the segment holds its
    // left value until the next key's time.
    EXPECT_EQ(1.0f, c.evaluate(0.99f));
    EXPECT_EQ(5.0f, c.evaluate(1.0f));
}

TEST(Curve, KeysAtTheSameTimeJumpThere) {
    // The two keys at time 1 are zero time apart, so no segment can be computed between them. The
    // earlier one ends the first segment and the later one answers from time 1 on, so sorting must
    // keep them in the order given.
    const curve c({{0.0f, 0.0f, 1.0f, 1.0f},
                   {1.0f, 1.0f, 1.0f, 0.0f},
                   {1.0f, 9.0f, 0.0f, 0.0f},
                   {2.0f, 9.0f, 0.0f, 0.0f}});
    EXPECT_NEAR(0.999f, c.evaluate(0.999f), 1e-5f);
    EXPECT_EQ(9.0f, c.evaluate(1.0f));
    EXPECT_EQ(9.0f, c.evaluate(1.5f));
}

}  // namespace
}  // namespace platform
