#pragma once
// Calling the ship to a spot of its planet: where the ghost stands for the
// aim of the camera, and the ghost itself. The controller runs the recall
// (main_gui_recall.cpp); these are its rules and its object.

#include <optional>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "ship/ship_flight.h"

class call_ship_cube;
class spaceship;

inline constexpr float k_call_ship_ray_length = 50.0f;  // the aim reaches this far
inline constexpr float k_call_ship_ahead = 30.0f;       // without a hit: this far ahead of the camera
inline constexpr float k_call_ship_lift = 0.5f;         // the ghost floats this much over the ground

struct call_ship_place {
    platform::vec3 position{0.0f};
    platform::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool underwater = false;
};

// `hit`: what the aim ray met, if anything; `ahead`: the point
// k_call_ship_ahead in front of the camera. The ghost stands over the
// planet's surface (a sea's surface counts) in the direction of the hit, or
// of `ahead`, turned onto the hit's normal when there is one; it is under
// water when the ground there lies below the sea.
call_ship_place PlaceCallShipGhost(const flight_planet& planet, const std::optional<surface_hit>& hit,
                                   const platform::vec3& ahead);

// A copy of the ship's object without the ship's behaviour, sounds and
// effects: every collider a trigger, every renderer drawing `ghost_material`
// (borrowed; it must outlive the ghost; null headless), starting green.
call_ship_cube& MakeCallShipGhost(platform::scene& s, const spaceship& ship,
                                  platform::material* ghost_material);
