// Golden values come from an independent double-precision model of the
// noise (each float step rounded as the game rounds it); they must match to
// the bit, because shared bases are placed on this ground on other devices.
#include "terrain/terrain_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "platform/log.h"

using platform::vec3;

namespace {

// Sorting proves that each value from 0 to 255 occurs exactly once, but it would miss two swapped
// entries. The checks on the first eight and two late entries pin the order at those places.
TEST(Noise, SourceIsTheReferencePermutation) {
    std::array<int, 256> sorted = Noise::Source;
    std::sort(sorted.begin(), sorted.end());
    std::array<int, 256> expected;
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ((std::array<int, 8>{151, 160, 137, 91, 90, 15, 131, 13}),
              (std::array<int, 8>{Noise::Source[0], Noise::Source[1], Noise::Source[2], Noise::Source[3],
                                  Noise::Source[4], Noise::Source[5], Noise::Source[6], Noise::Source[7]}));
    EXPECT_EQ(Noise::Source[251], 66);
    EXPECT_EQ(Noise::Source[255], 180);
}

TEST(Noise, TableIsDoubledAndSeedZeroIsTheReference) {
    const Noise n(0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(n.table()[i], Noise::Source[i]);
        ASSERT_EQ(n.table()[i + 256], Noise::Source[i]);
    }
    EXPECT_EQ(Noise().table(), n.table());
}

// The four bytes of both seeds in a pair XOR to the same value. 257 is 0x0101, and 1 ^ 1 = 0, as
// for seed 0; the four 0xFF bytes of -1 cancel too. 0x01020304 and its reverse both give 4, and
// 0x00050500 flips the same bits in two bytes, which cancels out.
TEST(Noise, SeedsWhoseBytesXorAlikeGiveTheSameTable) {
    struct pair_case {
        std::int32_t a, b;
    };
    for (const auto& c : {pair_case{0, 257}, pair_case{0, -1}, pair_case{1, 256},
                          pair_case{0x01020304, 0x04030201}, pair_case{12345, 12345 ^ 0x00050500}}) {
        EXPECT_EQ(Noise(c.a).table(), Noise(c.b).table()) << c.a << " vs " << c.b;
    }
    EXPECT_NE(Noise(0).table(), Noise(1).table());
    // Still a permutation after the XOR.
    auto t = Noise(12345).table();
    // Only the first half is sorted, since the second repeats it and would bring each value in
    // twice.
    std::sort(t.begin(), t.begin() + 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
}

// No table can change this. As plain_noise in the sweep test shows, the base corner has a zero
// offset, so its dot product is zero, and the other three lie at squared distances of about 0.75,
// 1 and 0.75, beyond the 0.6 cutoff.
TEST(Noise, EvaluateIsZeroAtTheOriginForEverySeed) {
    for (std::int32_t seed : {0, 1, 12345, -987654}) EXPECT_EQ(Noise(seed).Evaluate(vec3(0.0f)), 0.0f);
}

std::uint32_t bits_of(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

TEST(Noise, GoldenValues) {
    // The same four points are used under three seeds, so a seed that was ignored would fail. They
    // include negative coordinates and one far from the origin.
    struct golden {
        std::int32_t seed;
        vec3 p;
        float expected;
    };
    // Hex floats from the reference model.
    const golden cases[] = {
        {0, {0.1f, 0.2f, 0.3f}, 0x1.45936cp-1f},
        {0, {1.5f, -2.25f, 0.75f}, 0x1.400230p-2f},
        {0, {12.34f, -56.78f, 90.12f}, -0x1.3aee06p-2f},
        {0, {150000.0f, -3000.5f, 42.125f}, -0x1.86d20cp-1f},
        {12345, {0.1f, 0.2f, 0.3f}, -0x1.b8b858p-1f},
        {12345, {1.5f, -2.25f, 0.75f}, -0x1.e00346p-2f},
        {12345, {12.34f, -56.78f, 90.12f}, -0x1.376470p-1f},
        {12345, {150000.0f, -3000.5f, 42.125f}, 0x1.33adccp-5f},
        {-987654, {0.1f, 0.2f, 0.3f}, -0x1.d87a28p-1f},
        {-987654, {1.5f, -2.25f, 0.75f}, 0x1.2e0878p-1f},
        {-987654, {12.34f, -56.78f, 90.12f}, -0x1.77d16cp-4f},
        {-987654, {150000.0f, -3000.5f, 42.125f}, -0x1.8e43bep-2f},
    };
    for (const auto& c : cases) {
        const float got = Noise(c.seed).Evaluate(c.p);
        EXPECT_EQ(bits_of(got), bits_of(c.expected))
            << "seed " << c.seed << " at (" << c.p.x << ", " << c.p.y << ", " << c.p.z << "): " << got;
    }
}

TEST(Noise, FloorOfAnExactNegativeIntegerStepsOneCellDown) {
    // At (-4, -1.5, -2) every skewed coordinate is an exact negative integer.
    // The truncate-minus-one floor picks the lower cell; a true floor gives
    // 0x1.497476p-2 here instead.
    EXPECT_EQ(bits_of(Noise(0).Evaluate({-4.0f, -1.5f, -2.0f})), bits_of(0x1.4c2f84p-2f));
    EXPECT_NE(bits_of(Noise(0).Evaluate({-4.0f, -1.5f, -2.0f})), bits_of(0x1.497476p-2f));
}

TEST(HeightMap, ZeroDirectionWithDefaultsIsRootHalf) {
    const float h = GenerateBaseHeightMap(vec3(0.0f), Noise(0), NoiseSettings{}, 1.0f);
    EXPECT_EQ(h, std::sqrt(0.5f));
}

TEST(HeightMap, GoldenValues) {
    NoiseSettings shaped;
    shaped.cont_scale = 1.7f;
    shaped.base_scale = 3.1f;
    shaped.pow = 1.3f;
    shaped.a = 0.6f;
    shaped.b = 0.3f;
    struct golden {
        vec3 dir;
        float defaults;
        float with_shape;
    };
    const golden cases[] = {
        {{0.6f, 0.0f, 0.8f}, 0x1.6f4e54p-1f, 0x1.c677cap-2f},
        {{-0.48f, 0.6f, -0.64f}, 0x1.8aa38ap-1f, 0x1.073d7cp-2f},
        {{0.0f, -1.0f, 0.0f}, 0x1.67e3c6p-1f, 0x1.b84230p-2f},
    };
    const Noise n(12345);
    for (const auto& c : cases) {
        // The defaults must match to the bit, unlike the shaped settings below.
        EXPECT_EQ(bits_of(GenerateBaseHeightMap(c.dir, n, NoiseSettings{}, 0.0f)), bits_of(c.defaults));
        // A non-square-root power goes through our own exp/log; the reference
        // used libm's correctly rounded pow, so allow the last bit.
        const float got = GenerateBaseHeightMap(c.dir, n, shaped, 0.0f);
        // The tolerance is the gap from the expected value to the next float above it, so the
        // result may differ by one step at most.
        EXPECT_NEAR(got, c.with_shape, std::nextafter(c.with_shape, 2.0f) - c.with_shape);
    }
}

TEST(HeightMap, OutOfRangeValuesAreLoggedOncePerPlanet) {
    // Must exist before the first height is computed, so that the warnings land in it.
    platform::log_capture logs;
    NoiseSettings hot;
    hot.a = 3.0f;  // continent swings far beyond 0..1
    hot.b = hot.c = hot.d = hot.e = hot.f = 0.0f;
    const Noise n(7);
    // One object serves all 2000 calls and so stands for one planet. The expected two warnings,
    // however many samples stray, rest on sharing it.
    height_range_log range;
    int negative = 0, above = 0;
    for (int i = 0; i < 2000; ++i) {
        const float t = float(i) * 0.01f;
        const vec3 dir = platform::normalized(vec3(t, 1.0f - t * 0.3f, t * 0.7f - 3.0f));
        const float h = GenerateBaseHeightMap(dir, n, hot, 0.0f, &range);
        ASSERT_TRUE(std::isfinite(h));
        ASSERT_GE(h, 0.0f);
        // Heights are never below zero here, so a result of exactly 0 is taken as the sign of a
        // value that fell under the range. The upper side is not cut off, so it can be counted
        // directly.
        negative += h == 0.0f;
        above += h > 1.0f;
    }
    // Both ends must really have been passed; otherwise the warning count below would prove
    // little.
    ASSERT_GT(negative, 0);
    ASSERT_GT(above, 0);
    EXPECT_EQ(logs.count(platform::log_level::warning), 2);
}

TEST(DeterministicPow, AgreesWithLibmToTheLastBit) {
    int off_by_one = 0;
    for (float y : {0.25f, 0.5f, 0.8f, 1.0f, 1.3f, 2.0f, 3.7f}) {
        for (float x = 0.01f; x < 1.6f; x += 0.0137f) {
            const float want = std::pow(x, y);
            const float got = deterministic_pow(x, y);
            // The distance from the libm result to the next float up, used as the largest error
            // allowed for each sample.
            const float ulp = std::nextafter(want, INFINITY) - want;
            ASSERT_LE(std::fabs(got - want), ulp) << x << "^" << y;
            off_by_one += got != want;
        }
    }
    // The loops make about 800 comparisons, so being one step off must stay a rare exception, not
    // the norm.
    EXPECT_LT(off_by_one, 5);
    // A base of zero or less gives 0 instead of NaN, even for a root of a negative number. Callers
    // can pass a height that dipped below zero.
    EXPECT_EQ(deterministic_pow(0.0f, 0.5f), 0.0f);
    EXPECT_EQ(deterministic_pow(-0.5f, 0.5f), 0.0f);
    EXPECT_EQ(deterministic_pow(0.5f, 0.5f), std::sqrt(0.5f));
}

}  // namespace
