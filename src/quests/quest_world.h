#pragma once
// What the task manager and the NPCs ask of the rest of the game: places,
// searches over the loaded system and the star map, the trackers, music and
// the editors' unlocks. The controller implements it; tests use a fake.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hud/sound_types.h"
#include "platform/scene.h"
#include "save/save_records.h"

// A route on the star map: system ids to cross, the goal last.
struct quest_route {
    std::vector<std::string> space_path;
};

// An object of the loaded system a task can point at.
struct quest_object {
    std::string id;
    platform::weak<platform::object> object;
};

class quest_world {
public:
    virtual ~quest_world() = default;

    // The loaded system's station, and the station the ship is docked at
    // (or in the region of), if any.
    virtual std::optional<quest_object> system_station() = 0;
    virtual std::optional<std::string> ship_station_id() = 0;
    // The first special place of that kind over the loaded system's planets
    // (planet order, then place order); the id of the place the player is
    // at, if any.
    virtual std::optional<quest_object> find_planet_object(PlanetObjectType t) = 0;
    virtual std::optional<std::string> player_place_id() = 0;
    // The NPC of that type in the loaded system nearest to the camera
    // (ties: the earlier one).
    virtual std::optional<quest_object> nearest_npc(NPCType t) = 0;
    // Whether a planet of the loaded system has the material.
    virtual bool system_has_material(RawMaterialType t) = 0;
    // Star-map searches; nothing when no system qualifies or the route is empty.
    virtual std::optional<quest_route> FindAnySystem() = 0;
    virtual std::optional<quest_route> FindNPCInSpace(NPCType t) = 0;
    virtual std::optional<quest_route> FindRawMatInSpace(RawMaterialType t) = 0;

    virtual void CreateTaskTracker(const platform::weak<platform::object>& target) = 0;
    virtual void ClearMissionTracker() = 0;
    virtual void PlayMisic(MusicType t) = 0;

    // Unlocks with a notice (rewards, NPC gifts).
    virtual void AddBaseBlockBlueprint(BaseBlockType t) = 0;
    virtual void AddSpaceshipBlockBlueprint(ShipBlockType t) = 0;
};
