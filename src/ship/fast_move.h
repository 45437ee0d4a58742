#pragma once
// The rules of fast move and warp as plain state: the three-second
// countdown with its beeps, the fuel clock that burns the fast-move engine
// each second, and the warp's fuel check. The controller drives them and
// acts on what they report; tests run them with made-up frame times.

#include <cstdint>
#include <optional>

// Why a fast move may not start.
enum class fast_move_refusal { none, cant_fast_move, fuel_empty };

// `fast_move_energy`: the installed fast-move engine's energy, none without
// one (a fast move without the engine costs nothing).
fast_move_refusal CheckFastMoveStart(bool near_orbit, std::optional<float> fast_move_energy);

enum fast_move_countdown_event : std::uint32_t {
    countdown_none = 0,
    countdown_beep = 1u << 0,     // play fast_move_timer at `pitch`
    countdown_started = 1u << 1,  // the third beep: the fast move begins
};

class fast_move_countdown {
public:
    int fast_move_time = 3;         // seconds
    int fast_move_start_timer = 0;  // whole seconds elapsed
    float timer = 0.0f;             // time within the current second
    float pitch = 1.0f;
    bool running = false;

    // Shows the countdown from fast_move_time; the first beep at pitch 1.
    std::uint32_t Start();
    // One frame of the countdown.
    std::uint32_t Step(float dt);
    void Cancel();

    // The ring's fill, 0..1, and the number shown.
    float fill() const;
    int number() const { return fast_move_time - fast_move_start_timer; }
};

// The fuel clock, one physics step at a time while the ship is in fast move.
class fast_move_fuel {
public:
    float fast_move_timer = 0.0f;

    // Burns `fuel_per_second` from the engine's energy once a second, never
    // below zero. True when the fast move must stop for want of fuel (the
    // alert fast_move_engine_fuel_empty). Null energy: no engine, no cost.
    bool Step(float dt, float* energy, float fuel_per_second);
};

// One warp's fuel from the warp engine's energy; false (alert varp_empty,
// nothing taken) when the engine holds less than one warp.
bool TakeWarpFuel(float& energy, float fuel_per_second);
