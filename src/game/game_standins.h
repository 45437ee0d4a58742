#pragma once
// Stand-ins for the parts of the game the controller calls before they
// exist: the ship, the ship editor's default designs, the base editor, the
// task manager, the trackers, the story quests and the online store's
// identifiers. Each has the operations the controller uses, and nothing
// else, so the issue that builds the real part replaces its stand-in behind
// the same calls. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "save/save_records.h"
#include "universe/universe_records.h"

// A point on a surface, its normal and the probed direction (the planet
// body's RayHitPos, kept apart so this header needs no terrain).
struct surface_point {
    platform::vec3 point{0.0f};
    platform::vec3 normal{0.0f, 1.0f, 0.0f};
    platform::vec3 direction{0.0f};
};

// The ship until flight arrives: its design, state, where it is docked and
// which planet it is near; a camera target; a landing-finished and a
// take-off-finished event; player-in and player-out sounds.
class ship_standin final : public platform::component {
public:
    std::shared_ptr<SpaceshipData> ship_data;
    ShipState state = ShipState::stay;
    platform::weak<platform::object> temp_station;  // docked at or flying to
    platform::weak<platform::object> cur_planet;    // the planet it stands on or orbits
    platform::weak<platform::object> camera_target;
    std::vector<std::function<void()>> on_landing, on_take_off;
    int player_in_sounds = 0, player_out_sounds = 0;

    void Init(ShipState s) { state = s; }
    void SetRotation(const platform::quat& r) { owner().set_rotation(r); }
    void PlayerIn() { ++player_in_sounds; }
    void PlayerOut() { ++player_out_sounds; }
};

// The ship editor's default designs; entry 0 is a new game's ship.
struct ship_editor_standin {
    std::vector<std::shared_ptr<SpaceshipData>> default_ships;
    ship_editor_standin();
};

// What the controller asks of the base editor, the task manager, the
// trackers and the story quests; calls are recorded for tests and logs.
struct base_editor_standin {
    void AddBaseBlockBlueprint(GameSave& save, BaseBlockType t);
    int loaded_systems = 0;
};
struct task_manager_standin {
    std::vector<std::string> places;  // PlayerInPlace, in order
    void PlayerInPlace(std::string_view id) { places.emplace_back(id); }
};
struct trackers_standin {
    bool ship_tracker_enabled = true;
    int renewals = 0;
};

// Random identifiers over A-Z, a-z, 0-9 (users 10, bases 6, messages 5).
std::string GenerateID(int length, std::uint32_t& rng);
// A seed for GenerateID that differs between installs and runs; never from
// the game's fixed placement seed, or every player would share one user_id.
std::uint32_t fresh_id_seed();
