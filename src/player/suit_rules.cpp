/*
 * Stateless arithmetic for gauges that run from 0 to 100: the caller keeps the energy, the oxygen
 * and the last announced number, passes them in and stores what comes back.
 */
#include "player/suit_rules.h"

#include <algorithm>
#include <cmath>

#include "platform/math.h"

float drain_factor(float bonus_percent) {
    if (!(bonus_percent == bonus_percent)) return 1.0f;  // NaN: no bonus
    // A bonus of 25 leaves 0.75 of the drain and 150 leaves none; a negative bonus clamps to 1, so
    // it cannot speed the drain up.
    return std::clamp(1.0f - bonus_percent / 100.0f, 0.0f, 1.0f);
}

run_energy_result run_energy_step(float energy, bool running, float fuel_per_second, float bonus_percent) {
    run_energy_result r;
    const float f = std::max(fuel_per_second, 0.0f);
    r.energy = running ? energy - f * drain_factor(bonus_percent) : energy + 2.0f * f;
    // Reaching exactly 0 already stops the run, whereas oxygen_step must fall below 0 before it
    // reports suffocation.
    if (r.energy <= 0.0f) {
        r.energy = 0.0f;
        r.stop_running = true;
    }
    r.energy = std::min(r.energy, 100.0f);
    return r;
}

oxygen_result oxygen_step(float oxygen, bool head_under_water, float per_second, float bonus_percent) {
    oxygen_result r;
    const float f = std::max(per_second, 0.0f);
    r.oxygen = head_under_water ? oxygen - f * drain_factor(bonus_percent) : oxygen + 2.0f * f;
    if (r.oxygen < 0.0f) {
        r.oxygen = 0.0f;
        r.suffocating = true;
    }
    r.oxygen = std::min(r.oxygen, 100.0f);
    return r;
}

bool is_announced_threshold(int value) {
    return value == 75 || value == 50 || value == 25 || value == 10;
}

std::optional<int> threshold_to_announce(float value, int last_announced) {
    // 74.6 is announced as 75, and 50.5 as 50.
    const int e = platform::round_half_even(value);
    if (!is_announced_threshold(e) || e == last_announced) return std::nullopt;
    return e;
}

float protection_after_hit(float energy, float amount, float bonus_percent) {
    return std::max(energy - amount * drain_factor(bonus_percent), 0.0f);
}

float fill_fraction(float current, float full) {
    // The negated test also turns a NaN full value into an empty bar.
    if (!(full > 0.0f)) return 0.0f;
    return platform::clamp01(current / full);
}
