#include "ship/fast_move.h"

#include <algorithm>

namespace {

// Frame times summed to a second may fall a hair short of it.
constexpr float k_second = 1.0f - 1e-5f;
constexpr float k_min_energy = 0.01f;

}  // namespace

fast_move_refusal CheckFastMoveStart(bool near_orbit, std::optional<float> fast_move_energy) {
    if (near_orbit) return fast_move_refusal::cant_fast_move;
    if (fast_move_energy && *fast_move_energy < k_min_energy) return fast_move_refusal::fuel_empty;
    return fast_move_refusal::none;
}

std::uint32_t fast_move_countdown::Start() {
    fast_move_start_timer = 0;
    timer = 0.0f;
    pitch = 1.0f;
    running = true;
    return countdown_beep;
}

std::uint32_t fast_move_countdown::Step(float dt) {
    if (!running) return countdown_none;
    timer += dt;
    if (timer < k_second) return countdown_none;
    timer = 0.0f;
    ++fast_move_start_timer;
    pitch = 1.0f + static_cast<float>(fast_move_start_timer) * 0.15f;
    std::uint32_t events = countdown_beep;
    if (fast_move_start_timer >= fast_move_time) {
        // The last beep still sounds at the top pitch; Start puts it back.
        fast_move_start_timer = 0;
        running = false;
        events |= countdown_started;
    }
    return events;
}

void fast_move_countdown::Cancel() {
    pitch = 1.0f;
    fast_move_start_timer = 0;
    timer = 0.0f;
    running = false;
}

float fast_move_countdown::fill() const {
    if (fast_move_time <= 0) return 1.0f;
    return std::clamp(
        (timer + static_cast<float>(fast_move_start_timer)) / static_cast<float>(fast_move_time), 0.0f, 1.0f);
}

bool fast_move_fuel::Step(float dt, float* energy, float fuel_per_second) {
    fast_move_timer += dt;
    if (fast_move_timer < k_second) return false;
    fast_move_timer = 0.0f;
    if (!energy) return false;
    if (*energy <= 0.0f) return true;
    // Energy never goes negative: the second that empties the engine ends
    // the fast move, so it never runs on a debt the next refuel pays.
    *energy = std::max(0.0f, *energy - fuel_per_second);
    return *energy <= 0.0f;
}

bool TakeWarpFuel(float& energy, float fuel_per_second) {
    if (energy < fuel_per_second) return false;
    energy -= fuel_per_second;
    return true;
}
