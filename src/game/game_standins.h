#pragma once
// Stand-ins for the parts of the game the controller calls before they
// exist: the task manager, the story quests
// and the online store's identifiers. Each has the operations the
// controller uses, and nothing else, so the issue that builds the real part
// replaces its stand-in behind the same calls. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_records.h"

// What the controller asks of the task manager and the story quests; calls
// are recorded for tests and logs.
struct task_manager_standin {
    std::vector<std::string> places;  // PlayerInPlace, in order
    void PlayerInPlace(std::string_view id) { places.emplace_back(id); }
    int bases_founded = 0;  // PlayerBuildBase
    void PlayerBuildBase() { ++bases_founded; }
};

// Random identifiers over A-Z, a-z, 0-9 (users 10, bases 6, messages 5).
std::string GenerateID(int length, std::uint32_t& rng);
// A seed for GenerateID that differs between installs and runs; never from
// the game's fixed placement seed, or every player would share one user_id.
std::uint32_t fresh_id_seed();
