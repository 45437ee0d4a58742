// The noise and the power were sped up; every result must stay the bit it
// was, since shared bases stand on this ground. The straightforward forms
// they replaced are kept here and compared over a few million inputs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "terrain/terrain_noise.h"

using platform::vec3;

namespace {

// Comparing bit patterns tells -0 from 0 and lets two NaNs with the same bits match; float
// equality does neither.
std::uint32_t bits_of(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// --- the plain forms -----------------------------------------------------

int plain_floor(double v) {
    // The cast truncates toward zero, so a negative value is taken one lower: -1.5 gives -2. An
    // exact -2.0 gives -3, not -2, and the results depend on that.
    return v >= 0.0 ? static_cast<int>(v) : static_cast<int>(v) - 1;
}

double plain_corner(const std::array<int, 3>& g, double x, double y, double z) {
    double t = 0.6 - x * x - y * y - z * z;
    // Needed before the squaring below, which would turn a negative t into a positive weight and
    // let far corners contribute.
    if (t <= 0.0) return 0.0;
    t *= t;
    return t * t * (g[0] * x + g[1] * y + g[2] * z);
}

float plain_noise(const Noise& n, const vec3& point) {
    constexpr double F3 = 0.3333333333333333, G3 = 0.16666666666666666;
    const double x = point.x, y = point.y, z = point.z;
    // Skews the point onto a cubic lattice, takes the cell there, then unskews it. For (1, 1, 1):
    // s is 1, the cell is (2, 2, 2), t is 1, and the offset x0 is 1 - (2 - 1) = 0.
    const double s = (x + y + z) * F3;
    const int i = plain_floor(x + s), j = plain_floor(y + s), k = plain_floor(z + s);
    const double t = (i + j + k) * G3;
    const double x0 = x - (i - t), y0 = y - (j - t), z0 = z - (k - t);
    int i1, j1, k1, i2, j2, k2;
    // Ranks the offsets to choose the path from the base corner to the far one: the first step
    // goes along the largest axis, the second adds the next. Offsets (0.3, 0.1, 0.2) give (1, 0,
    // 0), then (1, 0, 1). Ties go to x before y before z.
    if (x0 >= y0) {
        if (y0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        } else if (x0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        } else {
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
        }
    } else {
        if (y0 < z0) {
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        } else if (x0 < z0) {
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        } else {
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        }
    }
    // Each lattice step moves the corner by one axis and shifts all three offsets by G3. Two steps
    // add 2 * G3 = F3; three add 0.5, which with the -1 leaves -0.5.
    const double x1 = x0 - i1 + G3, y1 = y0 - j1 + G3, z1 = z0 - k1 + G3;
    const double x2 = x0 - i2 + F3, y2 = y0 - j2 + F3, z2 = z0 - k2 + F3;
    const double x3 = x0 - 0.5, y3 = y0 - 0.5, z3 = z0 - 0.5;
    // The mask wraps negative cells too (-1 becomes 255). An index below then reaches at most 255
    // + 1 + 255 = 511, which is why the table holds its 256 entries twice.
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const auto& P = n.table();
    const int g0 = P[ii + P[jj + P[kk]]] % 12;
    const int g1 = P[ii + i1 + P[jj + j1 + P[kk + k1]]] % 12;
    const int g2 = P[ii + i2 + P[jj + j2 + P[kk + k2]]] % 12;
    const int g3 = P[ii + 1 + P[jj + 1 + P[kk + 1]]] % 12;
    const auto& G = Noise::Grad3;
    const double sum = plain_corner(G[g0], x0, y0, z0) + plain_corner(G[g1], x1, y1, z1) +
                       plain_corner(G[g2], x2, y2, z2) + plain_corner(G[g3], x3, y3, z3);
    // The sum is rounded to float before the scaling. Adding the corners in another order could
    // change the last bit.
    return static_cast<float>(sum) * 32.0f;
}

// Splits x into m * 2^e with m between about 0.707 and 1.414, so s stays within 0.172 and the
// odd-power series for log(m) converges fast. For 8, frexp gives 0.5 and 4, adjusted to 1 and 3: s
// is 0 and the result is 3 * ln 2.
double plain_log(double x) {
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double term = s, sum = 0.0;
    for (int k = 1; k <= 27; k += 2) {
        sum += term / k;
        term *= s2;
    }
    return 2.0 * sum + e * 0.69314718055994530942;
}

// Writes z as k * ln2 + r with k the nearest integer, sums the Taylor series for the small r, and
// scales by 2^k. For z = 1, kd is about 1.44, k is 1 and r about 0.307.
double plain_exp(double z) {
    const double ln2 = 0.69314718055994530942;
    const double kd = z / ln2;
    const int k = static_cast<int>(kd >= 0.0 ? kd + 0.5 : kd - 0.5);
    const double r = z - k * ln2;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= 20; ++i) {
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, k);
}

float plain_pow(float x, float y) {
    // Comes first, so it wins over the shortcuts: 0 to the power 0 gives 0, not 1. Writing it as
    // !(x > 0) also catches NaN.
    if (!(x > 0.0f) || !std::isfinite(x) || !std::isfinite(y)) return 0.0f;
    if (y == 0.5f) return std::sqrt(x);
    if (y == 1.0f) return x;
    if (y == 0.0f) return 1.0f;
    const double z = static_cast<double>(y) * plain_log(static_cast<double>(x));
    // The largest finite float has a log of about 88.72, and e^-104 is less than half the smallest
    // subnormal, so past these limits the result is infinity or zero.
    if (z > 88.8) return INFINITY;
    if (z < -104.0) return 0.0f;
    return static_cast<float>(plain_exp(z));
}

// A fixed stream of bits, so a failure names an input that reproduces.
struct bit_stream {
    // Must not be zero: shifts and XORs would then yield zero forever.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 32);
    }
    // The top 24 bits fit a float exactly, and 2^-24 turns them into a fraction below 1.
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) * 0x1p-24f; }
};

// --- the sweeps ----------------------------------------------------------

TEST(NoiseSweep, EveryPointGivesTheSameBitsAsThePlainForm) {
    bit_stream bits;
    struct range {
        float extent;  // coordinates in [-extent, extent]
        int count;
    };
    // Unit directions times the octave scales the height uses, far points,
    // and exact lattice and skew ties where the corner order turns.
    const range ranges[] = {{2.0f, 1000000}, {64.0f * 60.0f, 1000000}, {200000.0f, 500000}};
    for (std::int32_t seed : {0, 20240611, -987654}) {
        const Noise n(seed);
        for (const auto& r : ranges) {
            // The count is shared among the three seeds. The stream runs on between them, so each
            // seed meets new points.
            for (int i = 0; i < r.count / 3; ++i) {
                const vec3 p(bits.uniform(-r.extent, r.extent), bits.uniform(-r.extent, r.extent),
                             bits.uniform(-r.extent, r.extent));
                ASSERT_EQ(bits_of(n.Evaluate(p)), bits_of(plain_noise(n, p)))
                    << "seed " << seed << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
                // Two at once: the lanes may not leak into each other.
                const vec3 q = p * -0.37f + vec3(1.0f, 0.0f, 0.0f);
                const auto both = n.Evaluate(p, q);
                ASSERT_EQ(bits_of(both[0]), bits_of(plain_noise(n, p)));
                ASSERT_EQ(bits_of(both[1]), bits_of(plain_noise(n, q)))
                    << "seed " << seed << " at (" << q.x << ", " << q.y << ", " << q.z << ")";
            }
        }
        for (int x = -6; x <= 6; ++x) {
            for (int y = -6; y <= 6; ++y) {
                for (int z = -6; z <= 6; ++z) {
                    const vec3 p(x * 0.5f, y * 0.5f, z * 0.25f);
                    ASSERT_EQ(bits_of(n.Evaluate(p)), bits_of(plain_noise(n, p)))
                        << "seed " << seed << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
                    // Puts p in the first lane here and in the second below, with its mirror image
                    // as the other point.
                    ASSERT_EQ(bits_of(n.Evaluate(p, -p)[0]), bits_of(plain_noise(n, p)));
                    ASSERT_EQ(bits_of(n.Evaluate(-p, p)[1]), bits_of(plain_noise(n, p)));
                }
            }
        }
    }
}

TEST(NoiseSweep, SignedZerosAndNonFinitePointsGiveThePlainBits) {
    const Noise n(20240611);
    const float odd[] = {0.0f, -0.0f, 1.0f, -2.0f, INFINITY, -INFINITY, NAN, 3.0e9f, -3.0e9f};
    for (float x : odd)
        for (float y : odd)
            for (float z : {0.0f, -0.0f, 0.5f, NAN}) {
                const vec3 p(x, y, z);
                const std::uint32_t want = bits_of(plain_noise(n, p));
                ASSERT_EQ(bits_of(n.Evaluate(p)), want) << x << ", " << y << ", " << z;
                ASSERT_EQ(bits_of(n.Evaluate(p, vec3(0.25f))[0]), want) << x << ", " << y << ", " << z;
            }
}

TEST(PowSweep, EveryInputGivesTheSameBitsAsThePlainForm) {
    // The height's range with the presets' powers, then any positive float
    // with any exponent up to 16 and beyond (which skips the quick path).
    for (float y : {1.4f, 2.2f, 1.8f, 1.3f, 0.8f, 3.7f}) {
        // The step is a power of two, so x never picks up rounding error: about 1.3 million evenly
        // spaced bases per exponent.
        for (float x = 0x1p-10f; x < 1.25f; x += 0x1p-20f) {
            ASSERT_EQ(bits_of(deterministic_pow(x, y)), bits_of(plain_pow(x, y))) << x << "^" << y;
        }
    }
    bit_stream bits;
    for (int i = 0; i < 2000000; ++i) {
        // Clearing the sign bit leaves zero, subnormals, infinity and NaN in the stream, so the
        // special cases are met here as well.
        const float x = std::bit_cast<float>(bits.next() & 0x7fffffffu);
        const float y = i % 64 == 0 ? bits.uniform(-60.0f, 60.0f) : bits.uniform(-16.0f, 16.0f);
        ASSERT_EQ(bits_of(deterministic_pow(x, y)), bits_of(plain_pow(x, y))) << x << "^" << y;
    }
    for (float x : {0.0f, -0.0f, -1.0f, INFINITY, NAN, 0x1p-149f, 3.4e38f}) {
        for (float y : {0.0f, 0.5f, 1.0f, -1.0f, 2.5f, INFINITY, NAN}) {
            ASSERT_EQ(bits_of(deterministic_pow(x, y)), bits_of(plain_pow(x, y))) << x << "^" << y;
        }
    }
}

}  // namespace
