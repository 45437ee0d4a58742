/*
 * Builds keyframed curves and evaluates them with cubic Hermite interpolation. The constructor
 * sorts the keys and add_key inserts at the sorted place, so evaluate can binary-search without
 * checking the order. The factories differ only in the values and tangents they store, and the
 * same evaluation code serves them.
 */
#include "platform/curve.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

bool earlier(const curve_key& a, const curve_key& b) {
    return a.time < b.time;
}

}  // namespace

curve::curve(std::vector<curve_key> keys) : m_keys(std::move(keys)) {
    std::stable_sort(m_keys.begin(), m_keys.end(), earlier);
}

curve curve::constant(float time_start, float time_end, float value) {
    return curve({{time_start, value, 0.0f, 0.0f}, {time_end, value, 0.0f, 0.0f}});
}

curve curve::linear(float time_start, float value_start, float time_end, float value_end) {
    const float dt = time_end - time_start;
    // Equal times would divide by zero, so the slope falls back to flat.
    const float slope = dt == 0.0f ? 0.0f : (value_end - value_start) / dt;
    return curve({{time_start, value_start, slope, slope}, {time_end, value_end, slope, slope}});
}

curve curve::ease_in_out(float time_start, float value_start, float time_end, float value_end) {
    return curve({{time_start, value_start, 0.0f, 0.0f}, {time_end, value_end, 0.0f, 0.0f}});
}

void curve::add_key(const curve_key& key) {
    // After any keys of the same time, as the constructor's stable sort would.
    const auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key, earlier);
    m_keys.insert(at, key);
}

float curve::evaluate(float time) const {
    if (m_keys.empty()) return 0.0f;
    if (!(time > m_keys.front().time)) return m_keys.front().value;  // NaN too
    if (time >= m_keys.back().time) return m_keys.back().value;

    // First key strictly after `time`; the segment before it has a positive span.
    const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                       [](float t, const curve_key& k) { return t < k.time; });
    // The two early returns leave time strictly between the first and last key, so next is neither
    // begin nor end.
    const curve_key& k0 = *(next - 1);
    const curve_key& k1 = *next;
    if (std::isinf(k0.out_tangent) || std::isinf(k1.in_tangent)) return k0.value;

    const float dt = k1.time - k0.time;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Weights for the two values and two tangents. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125,
    // so flat tangents from 0 to 1 give 0.5.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Multiplying by dt turns slopes per unit of time into slopes per segment.
    return h00 * k0.value + h10 * dt * k0.out_tangent + h01 * k1.value + h11 * dt * k1.in_tangent;
}

}  // namespace platform
