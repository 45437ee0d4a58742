#pragma once
// Stand-ins for the parts of the game the controller calls before they
// exist: the task manager, the trackers and the story quests. Each has the operations the
// controller uses, and nothing else, so the issue that builds the real part
// replaces its stand-in behind the same calls. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_records.h"

// What the controller asks of the task manager, the
// trackers and the story quests; calls are recorded for tests and logs.
struct task_manager_standin {
    std::vector<std::string> places;  // PlayerInPlace, in order
    void PlayerInPlace(std::string_view id) { places.emplace_back(id); }
    int bases_founded = 0;  // PlayerBuildBase
    void PlayerBuildBase() { ++bases_founded; }
};
struct trackers_standin {
    bool ship_tracker_enabled = true;
    int renewals = 0;
};
