#pragma once
// Keyframed curve: cubic Hermite segments between keys, flat outside them.
//
// Tangents are slopes (value per unit of time). An infinite tangent on either
// side of a segment makes it a step that holds the left key's value until the
// right key. Presets usually span times 0..1, but any range works.

#include <initializer_list>
#include <span>
#include <vector>

namespace platform {

struct curve_key {
    float time = 0.0f;
    float value = 0.0f;
    float in_tangent = 0.0f;   // slope arriving at the key
    float out_tangent = 0.0f;  // slope leaving the key
};

class curve {
public:
    curve() = default;
    // Keys are sorted by time; keys at equal times keep their given order.
    explicit curve(std::vector<curve_key> keys);
    curve(std::initializer_list<curve_key> keys) : curve(std::vector<curve_key>(keys)) {}

    static curve constant(float time_start, float time_end, float value);
    // Straight line through both points; flat beyond them.
    static curve linear(float time_start, float value_start, float time_end, float value_end);
    // From one point to the other with zero slope at both ends.
    static curve ease_in_out(float time_start, float value_start, float time_end, float value_end);

    // 0 for a curve without keys; the first or last key's value outside them.
    float evaluate(float time) const;

    std::span<const curve_key> keys() const { return m_keys; }
    void add_key(const curve_key& key);
    bool empty() const { return m_keys.empty(); }

private:
    std::vector<curve_key> m_keys;
};

}  // namespace platform
