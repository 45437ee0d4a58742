/*
 * Produces repeatable pseudo-random numbers from two independent seeded generators. In the first,
 * next_uint() advances the four state words; the integer and float ranges take one step each, and
 * the point and rotation draws repeat float draws until a candidate is accepted. In the second,
 * the constructor fills a table that sample() then walks with two cursors, updating it in place.
 * Adding, removing or reordering a draw changes every result after it.
 */
#include "platform/random.h"

#include <climits>
#include <cmath>

namespace platform {

// --- xorshift_random -----------------------------------------------------

void xorshift_random::set_seed(std::int32_t seed) {
    std::uint32_t s[4];
    s[0] = static_cast<std::uint32_t>(seed);
    for (std::uint32_t i = 1; i < 4; ++i) {
        s[i] = 1812433253u * (s[i - 1] ^ (s[i - 1] >> 30)) + i;
    }
    m_state = {s[0], s[1], s[2], s[3]};
}

std::uint32_t xorshift_random::next_uint() {
    xorshift_state& s = m_state;
    // t must be taken from the old x before the words shift down.
    const std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

int xorshift_random::range(int min, int max) {
    // Drawn before the range check, so an empty range such as range(5, 5) still uses up one step.
    const std::uint32_t raw = next_uint();
    if (max <= min) return min;
    // The span fits in 32 unsigned bits even for the widest int range.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // For range(-2, 3) the span is 5, so a raw value of 13 gives -2 + 3 = 1.
    return static_cast<int>(static_cast<std::int64_t>(min) + raw % span);
}

float xorshift_random::range(float min, float max) {
    const std::uint32_t raw = next_uint();
    const double r = static_cast<double>(raw & 0x7FFFFFu) / 8388607.0;
    return static_cast<float>(static_cast<double>(min) * (1.0 - r) + static_cast<double>(max) * r);
}

float xorshift_random::value() {
    return range(0.0f, 1.0f);
}

vec2 xorshift_random::inside_unit_circle() {
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

vec3 xorshift_random::inside_unit_sphere() {
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        const float z = range(-1.0f, 1.0f);
        if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
    }
}

vec3 xorshift_random::on_unit_sphere() {
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        const float z = range(-1.0f, 1.0f);
        const float s = x * x + y * y + z * z;
        // Points near the centre are dropped: their direction is imprecise.
        if (s <= 1.0f && s > 1e-4f) {
            // s is a squared length, so the 1e-4 limit cuts off at radius 0.01 and keeps len above
            // zero.
            const float len = std::sqrt(s);
            return {x / len, y / len, z / len};
        }
    }
}

quat xorshift_random::rotation() {
    // A uniform point in the 4-ball, projected onto the 3-sphere, is a
    // uniform rotation; needs no sin or cos, whose results vary by libm.
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        const float z = range(-1.0f, 1.0f);
        const float w = range(-1.0f, 1.0f);
        const float s = x * x + y * y + z * z + w * w;
        if (s <= 1.0f && s > 1e-4f) {
            const float len = std::sqrt(s);
            return quat(w / len, x / len, y / len, z / len);
        }
    }
}

bool xorshift_random::set_state(const xorshift_state& state) {
    if (state == xorshift_state{}) return false;
    m_state = state;
    return true;
}

// Built on the first call with seed 0; callers share one sequence, so a draw in one place shifts
// the results in the others.
xorshift_random& global_random() {
    static xorshift_random generator;
    return generator;
}

// --- subtractive_random --------------------------------------------------

namespace {

constexpr int k_mbig = INT_MAX;
constexpr int k_mseed = 161803398;

// Seeding can produce intermediate values outside the int range for seeds
// larger than k_mseed; the generator is defined with 32-bit wrap-around
// there, which signed arithmetic would leave undefined.
int wrapping_sub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

subtractive_random::subtractive_random(std::int32_t seed) {
    // Only the magnitude counts: seeds 5 and -5 give the same sequence.
    const int magnitude = seed == INT_MIN ? INT_MAX : (seed < 0 ? -seed : seed);
    int mj = k_mseed - magnitude;
    m_seed_array[0] = 0;
    m_seed_array[55] = mj;
    int mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so the loop fills each slot from 1 to 54 once, in the order
        // 21, 42, 8 and so on.
        const int ii = (21 * i) % 55;
        m_seed_array[ii] = mk;
        mk = wrapping_sub(mj, mk);
        if (mk < 0) mk += k_mbig;
        mj = m_seed_array[ii];
    }
    for (int k = 1; k < 5; ++k) {
        for (int i = 1; i < 56; ++i) {
            // The partner index stays in 1..55: i = 1 pairs with 32, i = 24 with 55, i = 25 with
            // 1. From i = 25 on, the partner was already updated in this pass, so the loop
            // direction matters.
            int v = wrapping_sub(m_seed_array[i], m_seed_array[1 + (i + 30) % 55]);
            if (v < 0) v += k_mbig;
            m_seed_array[i] = v;
        }
    }
    m_inext = 0;
    m_inextp = 21;
}

int subtractive_random::sample() {
    // Both cursors wrap to 1, past the unused slot 0.
    if (++m_inext >= 56) m_inext = 1;
    if (++m_inextp >= 56) m_inextp = 1;
    int ret = wrapping_sub(m_seed_array[m_inext], m_seed_array[m_inextp]);
    // Keeps k_mbig itself out of the results, so that next_double() stays below 1.
    if (ret == k_mbig) --ret;
    if (ret < 0) ret += k_mbig;
    m_seed_array[m_inext] = ret;
    return ret;
}

int subtractive_random::next() {
    return sample();
}

int subtractive_random::next(int n) {
    const double s = next_double();
    if (n <= 0) return 0;
    return static_cast<int>(s * n);
}

double subtractive_random::next_double() {
    return sample() * (1.0 / k_mbig);
}

}  // namespace platform
