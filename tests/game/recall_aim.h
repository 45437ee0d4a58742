#pragma once
// Aiming the camera for the ship recall, shared by the headless test and
// the screenshots: at the ship's hull, or round until the ghost is green.

#include <functional>

#include "game/main_gui.h"
#include "platform/physics.h"
#include "player/character.h"
#include "ship/call_ship_cube.h"
#include "ship/ship_recall.h"

namespace recall_aim {

// Tilts the view until the camera's aim meets the ship's hull.
inline bool at_ship(main_gui& mg, const std::function<void(float)>& step) {
    character* c = mg.GetCurPlayer();
    const spaceship* ship = mg.GetCurSpaceship();
    if (!c || !ship) return false;
    const platform::rigid_body* hull = ship->owner().get<platform::rigid_body>();
    for (float pitch : {0.0f, 5.0f, -5.0f, 10.0f, -10.0f, 15.0f, -15.0f, 20.0f, -20.0f}) {
        c->Look(0.0f, pitch - c->pitch());
        step(0.2f);
        const platform::object* rig = mg.GetCurCamera();
        const auto hit = platform::physics_world::of(mg.owner_scene())
                             ->raycast(rig->position(), rig->forward(), k_call_ship_ray_length, mg.all_layers,
                                       platform::trigger_policy::ignore);
        if (hit && hit->body == hull) return true;
    }
    return false;
}

// Turns the view round in steps, looking a little down (positive pitch), until
// the ghost is green.
inline bool until_green(main_gui& mg, const std::function<void(float)>& step) {
    character* c = mg.GetCurPlayer();
    if (!c) return false;
    for (int i = 0; i < 12; ++i) {
        c->Look(30.0f, 0.0f);
        c->Look(0.0f, 15.0f - c->pitch());
        step(0.3f);
        if (mg.call_ship_temp && mg.call_ship_temp->CanCall()) return true;
    }
    return false;
}

}  // namespace recall_aim
