#pragma once
// The suit's once-per-second rules and the damage thresholds, as plain
// functions so that every branch can be tested without a scene.
//
// Bonuses from additional modules are percentages that soften a drain.
// A bonus of 100 or more stops the drain; it never turns it into a gain.

#include <optional>

// The fraction of a drain that remains after a percentage bonus, in [0, 1].
float drain_factor(float bonus_percent);

struct run_energy_result {
    float energy = 0.0f;
    bool stop_running = false;  // the energy ran out
};
// One second of the running timer: running drains `fuel_per_second`
// (softened by the motion bonus), walking refills twice that. The result is
// kept within [0, 100]; at 0 running stops.
run_energy_result run_energy_step(float energy, bool running, float fuel_per_second, float bonus_percent);

struct oxygen_result {
    float oxygen = 0.0f;
    bool suffocating = false;  // fell below 0: the character takes damage
};
// One second of the oxygen timer: under water the supply drains by
// `per_second` (softened by the oxygen bonus), above it refills twice that;
// kept within [0, 100].
oxygen_result oxygen_step(float oxygen, bool head_under_water, float per_second, float bonus_percent);

// The values a falling gauge announces, once each.
bool is_announced_threshold(int value);
// The rounded value to announce (halves to even), or none when it is not a
// threshold or was the last one announced.
std::optional<int> threshold_to_announce(float value, int last_announced);

// Protection energy after a hit of `amount` softened by `bonus_percent`,
// never below 0.
float protection_after_hit(float energy, float amount, float bonus_percent);

// Share of a bar to fill, in [0, 1]; 0 when the full value is not positive.
float fill_fraction(float current, float full);
