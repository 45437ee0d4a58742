#pragma once
// The scene's top-level places: the three roots that switch on and off with
// the view (star map, star system, characters), and the objects the world is
// framed around (the current ship, the player on foot, the camera rig).

#include <cstdint>
#include <span>

#include "platform/scene.h"

enum class RootType : std::int32_t { space_map, space_system, character_root };

class root_service {
public:
    virtual ~root_service() = default;
    // The root of that type, null when the scene has none.
    virtual platform::object* GetRoot(RootType type) = 0;
    // Exactly the roots listed are active afterwards.
    virtual void ActivateRoot(std::span<const RootType> roots) = 0;
    // The current ship's object, null without one.
    virtual platform::object* GetCurShip() = 0;
    // The player character while on foot, null in the ship.
    virtual platform::object* GetPlayer() = 0;
    virtual platform::object* GetCameraRig() = 0;
};
