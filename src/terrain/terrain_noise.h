#pragma once
// Seeded 3D simplex noise and the planet height value built from it.
//
// Shared bases are placed on this ground on other devices, so every result
// here must be bit-identical everywhere: only IEEE-exact operations
// (+ - * / sqrt, frexp/ldexp) are used, the build has no FMA contraction and
// no fast-math, and the power curve uses our own exp/log below instead of
// libm's pow, whose last bit differs between C libraries.

#include <array>
#include <cstdint>

#include "platform/math.h"

// Gustavson's simplex noise over a 512-entry table derived from the seed.
// One per planet; never saved, always rebuilt from the planet's seed.
class Noise {
public:
    static constexpr int RandomSize = 256;
    // The reference permutation of improved noise.
    static const std::array<int, RandomSize> Source;
    static const std::array<std::array<int, 3>, 12> Grad3;

    Noise() : Noise(0) {}
    explicit Noise(std::int32_t seed) { Randomize(seed); }

    // Every entry is XOR-ed with the XOR of the seed's four bytes, so only
    // 256 distinct fields exist; seed 0 keeps the reference table.
    void Randomize(std::int32_t seed);
    // Roughly -1..1; exactly 0 at the origin. Computed in double, returned as
    // float times 32.
    float Evaluate(const platform::vec3& point) const;
    // Two points at once, each giving exactly Evaluate's bits.
    std::array<float, 2> Evaluate(const platform::vec3& a, const platform::vec3& b) const;

    const std::array<int, 2 * RandomSize>& table() const { return _random; }

private:
    std::array<int, 2 * RandomSize> _random{};  // entries 256..511 repeat 0..255
    // Row _random[i] % 12 of Grad3 as doubles, one lookup from the hash;
    // padded to four so a row's address is a shift.
    std::array<std::array<double, 4>, 2 * RandomSize> _gradient{};
};

// Height settings of a planet preset (authored in data/terrain/).
struct NoiseSettings {
    float cont_scale = 1.0f;
    float base_scale = 1.0f;
    float pow = 0.5f;
    float a = 0.5f;
    float b = 0.35f;
    float c = 0.13f;
    float d = 0.06f;
    float e = 0.03f;
    float f = 0.03f;
};

// Remembers which out-of-range combined values a planet has already logged,
// so a bad preset writes one line per planet instead of one per vertex.
struct height_range_log {
    bool above_one_logged = false;
    bool below_zero_logged = false;
};

// The height value h (about 0..1) of a direction. `size` is not used.
// A combined value above 1 is logged (once per `log`) and kept; one at or
// below 0 has no real fractional power and gives h = 0 (logged once too).
float GenerateBaseHeightMap(const platform::vec3& dir, const Noise& n, const NoiseSettings& set, float size,
                            height_range_log* log = nullptr);

// x^y for x > 0 from exact operations only (double internally, about 1e-15
// relative error), so the float result is the same on every device.
// x <= 0 gives 0; y == 0.5 is the correctly rounded square root.
float deterministic_pow(float x, float y);
