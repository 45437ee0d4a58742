#pragma once
// The two seeded generators. World generation and identifiers are rebuilt
// from stored seeds, so both must give the same sequence on every device:
// they use only integer arithmetic and IEEE-exact float operations (+ - * /
// sqrt, no libm transcendental functions, no <random> distributions).
//
// xorshift_random: the engine's generator; one shared instance,
// global_random(), drives all world generation.
//   Seeding from a 32-bit seed s (all arithmetic modulo 2^32):
//     x[0] = s
//     x[i] = 1812433253 * (x[i-1] ^ (x[i-1] >> 30)) + i    for i = 1, 2, 3
//   The state (x, y, z, w) = (x[0], x[1], x[2], x[3]) is never all zero,
//   since x[1] == 1 whenever x[0] == 0.
//   Step (Marsaglia's xorshift128), returning the new w:
//     t = x ^ (x << 11);  x = y;  y = z;  z = w;
//     w = w ^ (w >> 19) ^ t ^ (t >> 8)
//   Every integer or float draw takes exactly one step whatever its
//   arguments; the point and rotation draws take whole rejection rounds.
//   range(min, max): min + (step % (max - min)) for max > min, else min.
//     The modulo bias (under 2^-31 per unit of range for small ranges) is
//     the price of a fixed number of draws.
//   range(min, max) for floats: r = (step & 0x7FFFFF) / 8388607 in double,
//     so r is exactly 0 or 1 at the ends; result = float(min*(1-r) + max*r).
//     Both ends are reachable.
//
// subtractive_random: Knuth's subtractive generator (56-word state, seed
// constant 161803398), created per use; identifiers are drawn from it.
//
// xorshift32: a one-word generator for effects and stand-in identifiers
// that keep their own state (shifts 13, 17, 5, Marsaglia's xorshift32).

#include <cstdint>

#include "platform/math.h"

namespace platform {

struct xorshift_state {
    std::uint32_t x = 0, y = 0, z = 0, w = 0;
    bool operator==(const xorshift_state&) const = default;
};

class xorshift_random {
public:
    xorshift_random() : xorshift_random(0) {}
    explicit xorshift_random(std::int32_t seed) { set_seed(seed); }

    void set_seed(std::int32_t seed);
    // The next raw 32-bit output.
    std::uint32_t next_uint();

    // Integer in [min, max); min when max <= min.
    int range(int min, int max);
    // Float in [min, max], both ends included; the ends may come in either order.
    float range(float min, float max);
    // Float in [0, 1], both ends included.
    float value();

    // Point with x*x + y*y <= 1, uniform over the disc.
    vec2 inside_unit_circle();
    // Point with x*x + y*y + z*z <= 1, uniform over the ball.
    vec3 inside_unit_sphere();
    // Unit vector, uniform over the sphere.
    vec3 on_unit_sphere();
    // Uniformly distributed orientation (unit quaternion).
    quat rotation();

    xorshift_state state() const { return m_state; }
    // Restores a state saved with state(). An all-zero state would repeat zero
    // for ever, so it is refused (returns false, state unchanged).
    bool set_state(const xorshift_state& state);

private:
    xorshift_state m_state;
};

// The shared engine generator. Main thread only.
xorshift_random& global_random();

// Steps `state` and returns the new value. A zero state would stay zero for
// ever, so it is first replaced by 0x9e3779b9.
inline std::uint32_t xorshift32(std::uint32_t& state) {
    if (state == 0) state = 0x9e3779b9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

class subtractive_random {
public:
    // A seed of INT_MIN is taken as INT_MAX (its magnitude has no int form).
    explicit subtractive_random(std::int32_t seed);

    // Raw sample in [0, 2147483647).
    int next();
    // Integer in [0, n); 0 (after one draw) when n <= 0.
    int next(int n);
    // Double in [0, 1).
    double next_double();

private:
    int sample();

    int m_seed_array[56];  // index 0 unused
    int m_inext = 0;
    int m_inextp = 21;
};

}  // namespace platform
