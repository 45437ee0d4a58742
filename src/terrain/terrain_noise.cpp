#include "terrain/terrain_noise.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/log.h"

const std::array<int, Noise::RandomSize> Noise::Source = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

const std::array<std::array<int, 3>, 12> Noise::Grad3 = {{{1, 1, 0},
                                                          {-1, 1, 0},
                                                          {1, -1, 0},
                                                          {-1, -1, 0},
                                                          {1, 0, 1},
                                                          {-1, 0, 1},
                                                          {1, 0, -1},
                                                          {-1, 0, -1},
                                                          {0, 1, 1},
                                                          {0, -1, 1},
                                                          {0, 1, -1},
                                                          {0, -1, -1}}};

namespace {

constexpr double F3 = 0.3333333333333333;
constexpr double G3 = 0.16666666666666666;

// Truncation, minus one for every negative value: an exact -2.0 gives -3.
// Seeds of shared bases depend on this quirk, so it stays. Beyond the int
// range, and for NaN, the cell saturates: a bare conversion there is
// undefined and differs between devices.
constexpr double k_floor_low = -2147483647.0, k_floor_high = 2147483647.0;
int fast_floor(double v) {
    if (!(v >= k_floor_low)) return std::numeric_limits<int>::min();
    if (v >= k_floor_high) return std::numeric_limits<int>::max();
    return v >= 0.0 ? static_cast<int>(v) : static_cast<int>(v) - 1;
}

// The gradients of Grad3 as doubles: the products below are then the same
// exact products without a conversion per corner.
constexpr double k_grad[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                  {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}};

// Two corners at once. Each lane does exactly the scalar operations of one
// corner in the same order (no contraction, no reassociation), so the
// results are the scalar ones to the bit on any target.
using pair = double __attribute__((vector_size(16)));
using pair_mask = long long __attribute__((vector_size(16)));

// The corners' shares, +0 outside their radius. The cut is a mask, not a
// branch: which corners reach a point is a coin toss the predictor loses.
inline pair corner_pair(const double* ga, const double* gb, pair x, pair y, pair z) {
    pair t = pair{0.6, 0.6} - x * x - y * y - z * z;
    const pair_mask inside = ~(t <= pair{0.0, 0.0});
    t *= t;
    const pair share = t * t * (pair{ga[0], gb[0]} * x + pair{ga[1], gb[1]} * y + pair{ga[2], gb[2]} * z);
    return reinterpret_cast<pair>(reinterpret_cast<pair_mask>(share) & inside);
}

}  // namespace

void Noise::Randomize(std::int32_t seed) {
    const auto bits = static_cast<std::uint32_t>(seed);
    const int mix = seed == 0 ? 0
                              : static_cast<int>((bits & 255u) ^ ((bits >> 8) & 255u) ^
                                                 ((bits >> 16) & 255u) ^ ((bits >> 24) & 255u));
    for (int i = 0; i < RandomSize; ++i) {
        _random[i] = Source[i] ^ mix;
        _random[i + RandomSize] = _random[i];
        const auto& row = k_grad[_random[i] % 12];
        _gradient[i] = {row[0], row[1], row[2], 0.0};
        _gradient[i + RandomSize] = _gradient[i];
    }
}

float Noise::Evaluate(const platform::vec3& point) const {
    const double x = point.x, y = point.y, z = point.z;
    const double s = (x + y + z) * F3;
    const int i = fast_floor(x + s), j = fast_floor(y + s), k = fast_floor(z + s);
    const double t = (double(i) + double(j) + double(k)) * G3;  // exact, and no int overflow
    const double x0 = x - (i - t), y0 = y - (j - t), z0 = z - (k - t);

    // The simplex's corner order from the ordering of x0, y0, z0, ties
    // broken as Gustavson's branches do; without branches it predicts well.
    const bool xy = x0 >= y0, yz = y0 >= z0, xz = x0 >= z0;
    const int i1 = xy && (yz || xz), j1 = !xy && yz, k1 = 1 - i1 - j1;
    const int i2 = xy || (yz && xz), j2 = !xy || yz, k2 = 2 - i2 - j2;

    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const auto& P = _random;
    const auto& G = _gradient;
    const double* g0 = G[ii + P[jj + P[kk]]].data();
    const double* g1 = G[ii + i1 + P[jj + j1 + P[kk + k1]]].data();
    const double* g2 = G[ii + i2 + P[jj + j2 + P[kk + k2]]].data();
    const double* g3 = G[ii + 1 + P[jj + 1 + P[kk + 1]]].data();

    // Corners 1 and 2 are offset by (i1, j1, k1) - G3 and (i2, j2, k2) - F3;
    // corners 0 and 3 by nothing (x0 - 0.0 is x0, zero's sign included) and
    // by one cell diagonal.
    const pair X = {x0, x0}, Y = {y0, y0}, Z = {z0, z0};
    const pair mid = corner_pair(g1, g2, (X - pair{double(i1), double(i2)}) + pair{G3, F3},
                                 (Y - pair{double(j1), double(j2)}) + pair{G3, F3},
                                 (Z - pair{double(k1), double(k2)}) + pair{G3, F3});
    const pair ends = corner_pair(g0, g3, X - pair{0.0, 0.5}, Y - pair{0.0, 0.5}, Z - pair{0.0, 0.5});
    const double sum = ends[0] + mid[0] + mid[1] + ends[1];
    return static_cast<float>(sum) * 32.0f;
}

namespace {

using ints = int __attribute__((vector_size(8)));
using floats = float __attribute__((vector_size(8)));

// fast_floor lane by lane for values known to lie inside the int range:
// truncation, minus one below zero.
inline ints floor_pair(pair v) {
    const ints whole = __builtin_convertvector(v, ints);
    const ints below = __builtin_convertvector(~(v >= pair{0.0, 0.0}), ints);  // -1 where not >= 0
    return whole + below;
}

// |v| lane by lane; NaN stays NaN.
inline pair magnitude(pair v) {
    constexpr long long k_no_sign = 0x7fffffffffffffffLL;
    return reinterpret_cast<pair>(reinterpret_cast<pair_mask>(v) & pair_mask{k_no_sign, k_no_sign});
}

// The steps to the simplex's second and third corners for each order code
// (x0 >= y0) * 4 + (y0 >= z0) * 2 + (x0 >= z0), as Evaluate picks them.
struct corner_steps {
    unsigned i1, j1, k1, i2, j2, k2;
    double x1, y1, z1, x2, y2, z2;  // the same steps as doubles
};
constexpr std::array<corner_steps, 8> k_corner_steps = [] {
    std::array<corner_steps, 8> steps{};
    for (unsigned code = 0; code < 8; ++code) {
        const bool xy = (code & 4u) != 0, yz = (code & 2u) != 0, xz = (code & 1u) != 0;
        const unsigned i1 = xy && (yz || xz), j1 = !xy && yz, i2 = xy || (yz && xz), j2 = !xy || yz;
        const unsigned k1 = 1 - i1 - j1, k2 = 2 - i2 - j2;
        steps[code] = {i1,         j1,         k1,         i2,         j2,         k2,
                       double(i1), double(j1), double(k1), double(i2), double(j2), double(k2)};
    }
    return steps;
}();

}  // namespace

std::array<float, 2> Noise::Evaluate(const platform::vec3& a, const platform::vec3& b) const {
    const pair x = {a.x, b.x}, y = {a.y, b.y}, z = {a.z, b.z};
    // Far or non-finite points take the scalar path, whose floor saturates;
    // anything within 1e9 keeps its cell inside the int range below.
    const pair reach = {1e9, 1e9};
    const pair_mask near = (magnitude(x) <= reach) & (magnitude(y) <= reach) & (magnitude(z) <= reach);
    if (!(near[0] & near[1])) [[unlikely]]
        return {Evaluate(a), Evaluate(b)};
    const pair s = (x + y + z) * F3;
    const ints i = floor_pair(x + s), j = floor_pair(y + s), k = floor_pair(z + s);
    const pair t = (__builtin_convertvector(i, pair) + __builtin_convertvector(j, pair) +
                    __builtin_convertvector(k, pair)) *
                   G3;
    const pair x0 = x - (__builtin_convertvector(i, pair) - t),
               y0 = y - (__builtin_convertvector(j, pair) - t),
               z0 = z - (__builtin_convertvector(k, pair) - t);

    // The lattice hashes stay scalar: table lookups do not pair up. Each
    // lane's corner steps come from its order code in one lookup.
    const pair_mask xy = x0 >= y0, yz = y0 >= z0, xz = x0 >= z0;
    const ints code = (__builtin_convertvector(xy, ints) & 4) | (__builtin_convertvector(yz, ints) & 2) |
                      (__builtin_convertvector(xz, ints) & 1);
    const corner_steps& s0 = k_corner_steps[static_cast<unsigned>(code[0])];
    const corner_steps& s1 = k_corner_steps[static_cast<unsigned>(code[1])];
    const pair x1 = (x0 - pair{s0.x1, s1.x1}) + G3, y1 = (y0 - pair{s0.y1, s1.y1}) + G3,
               z1 = (z0 - pair{s0.z1, s1.z1}) + G3;
    const pair x2 = (x0 - pair{s0.x2, s1.x2}) + F3, y2 = (y0 - pair{s0.y2, s1.y2}) + F3,
               z2 = (z0 - pair{s0.z2, s1.z2}) + F3;
    const pair x3 = x0 - 0.5, y3 = y0 - 0.5, z3 = z0 - 0.5;

    const ints ii = i & 255, jj = j & 255, kk = k & 255;
    const int* P = _random.data();
    const auto& G = _gradient;
    const double* g[4][2];
    const auto hash = [&](int lane, const corner_steps& st) {
        const unsigned a = static_cast<unsigned>(ii[lane]), b = static_cast<unsigned>(jj[lane]),
                       c = static_cast<unsigned>(kk[lane]);
        const auto at = [P](unsigned n) { return static_cast<unsigned>(P[n]); };
        g[0][lane] = G[a + at(b + at(c))].data();
        g[1][lane] = G[a + st.i1 + at(b + st.j1 + at(c + st.k1))].data();
        g[2][lane] = G[a + st.i2 + at(b + st.j2 + at(c + st.k2))].data();
        g[3][lane] = G[a + 1 + at(b + 1 + at(c + 1))].data();
    };
    hash(0, s0);
    hash(1, s1);
    const pair sum = corner_pair(g[0][0], g[0][1], x0, y0, z0) + corner_pair(g[1][0], g[1][1], x1, y1, z1) +
                     corner_pair(g[2][0], g[2][1], x2, y2, z2) + corner_pair(g[3][0], g[3][1], x3, y3, z3);
    const floats out = __builtin_convertvector(sum, floats) * 32.0f;
    return {out[0], out[1]};
}

float GenerateBaseHeightMap(const platform::vec3& dir, const Noise& n, const NoiseSettings& set,
                            float /*size*/, height_range_log* log) {
    const platform::vec3 base = dir * set.base_scale;
    const auto [nc, o2] = n.Evaluate(dir * set.cont_scale, base * 2.0f);
    const auto [o4, o8] = n.Evaluate(base * 4.0f, base * 8.0f);
    const auto [o16, o32] = n.Evaluate(base * 16.0f, base * 32.0f);

    const float continent = (1.0f + nc * set.a) * 0.5f;
    // The divisor includes `a` although `a` weighs the continent octave:
    // presets were tuned against it.
    const float weights = set.a + set.b + set.c + set.d + set.e + set.f;
    const float detail =
        ((set.b * o2 + set.c * o4 + set.d * o8 + set.e * o16 + set.f * o32) / weights + 1.0f) * 0.5f;
    const float v = (continent + detail) * 0.5f;

    if (v > 1.0f && log && !log->above_one_logged) {
        log->above_one_logged = true;
        platform::log_warning(platform::cat(v));
    }
    if (!(v > 0.0f)) {
        // A fractional power of a negative value is NaN and would poison
        // every vertex of the piece; sit on the base radius instead.
        if (log && !log->below_zero_logged) {
            log->below_zero_logged = true;
            platform::log_warning(platform::cat("terrain height value ", v, " at or below 0, using 0"));
        }
        return 0.0f;
    }
    return deterministic_pow(v, set.pow);
}

namespace {

constexpr double k_ln2 = 0.69314718055994530942;

// ln x for finite x > 0: x = m * 2^e with m in [sqrt(1/2), sqrt(2)), then
// the atanh series of s = (m - 1) / (m + 1), |s| <= 0.172.
double det_log(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // exact: m in [0.5, 1)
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
    return 2.0 * sum + e * k_ln2;
}

// e^z for |z| < 700: z = k ln2 + r with |r| <= ln2 / 2, Taylor series of e^r.
double det_exp(double z) {
    const double kd = z / k_ln2;
    const int k = static_cast<int>(kd >= 0.0 ? kd + 0.5 : kd - 0.5);
    const double r = z - k * k_ln2;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= 20; ++i) {
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, k);  // exact
}

// The careful power above: long series with a division in every term.
float careful_pow(float x, float y) {
    const double z = static_cast<double>(y) * det_log(static_cast<double>(x));
    if (z > 88.8) return INFINITY;
    if (z < -104.0) return 0.0f;
    return static_cast<float>(det_exp(z));
}

// The same power from short polynomials evaluated in a few independent
// chains (error about 1e-13, both paths within 1e-12 of each other for
// |y| <= 16). Its float rounding is kept only when every value within
// k_quick_margin of it rounds alike, so it can only agree with careful_pow;
// the rare value near a rounding boundary goes the careful way.
constexpr double k_quick_margin = 0x1p-36;

double quick_log(double x) {
    // x is a converted float, so always a normal double: the exponent field
    // and mantissa split exactly like frexp.
    auto bits = std::bit_cast<std::uint64_t>(x);
    int e = static_cast<int>((bits >> 52) & 0x7ff) - 1022;
    bits = (bits & 0x000fffffffffffffull) | 0x3fe0000000000000ull;
    double m = std::bit_cast<double>(bits);  // [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    const double p01 = 2.0 + s2 * (2.0 / 3.0), p23 = 2.0 / 5.0 + s2 * (2.0 / 7.0);
    const double p45 = 2.0 / 9.0 + s2 * (2.0 / 11.0), p67 = 2.0 / 13.0 + s2 * (2.0 / 15.0);
    const double poly = (p01 + s4 * p23) + s8 * (p45 + s4 * p67);
    return s * poly + e * k_ln2;
}

// e^z for |z| <= 105.
double quick_exp(double z) {
    const double kd = z * (1.0 / k_ln2);
    const int k = static_cast<int>(kd >= 0.0 ? kd + 0.5 : kd - 0.5);
    const double r = z - k * k_ln2;
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    constexpr double c2 = 1.0 / 2, c3 = c2 / 3, c4 = c3 / 4, c5 = c4 / 5, c6 = c5 / 6, c7 = c6 / 7,
                     c8 = c7 / 8, c9 = c8 / 9, c10 = c9 / 10, c11 = c10 / 11;
    const double q0 = (1.0 + r) + r2 * (c2 + r * c3);
    const double q1 = (c4 + r * c5) + r2 * (c6 + r * c7);
    const double q2 = (c8 + r * c9) + r2 * (c10 + r * c11);
    const double sum = (q0 + r4 * q1) + r8 * q2;
    // 2^k as a double (k >= -151 here, far from the subnormal range): exact.
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    return sum * scale;
}

}  // namespace

float deterministic_pow(float x, float y) {
    if (!(x > 0.0f) || !std::isfinite(x) || !std::isfinite(y)) return 0.0f;
    if (y == 0.5f) return std::sqrt(x);  // correctly rounded, so device-independent
    if (y == 1.0f) return x;
    if (y == 0.0f) return 1.0f;
    if (!(std::fabs(y) <= 16.0f)) return careful_pow(x, y);
    const double z = static_cast<double>(y) * quick_log(static_cast<double>(x));
    // Near the cut-offs the careful z may fall on the other side.
    if (!(z < 88.8 - 1e-9 && z > -104.0 + 1e-9)) return careful_pow(x, y);
    const double v = quick_exp(z);
    const float lo = static_cast<float>(v * (1.0 - k_quick_margin));
    const float hi = static_cast<float>(v * (1.0 + k_quick_margin));
    return lo == hi ? lo : careful_pow(x, y);
}
