#pragma once
// Stand-ins for the parts of the game the controller calls before they
// exist: the trackers. Each has the operations the
// controller uses, and nothing else, so the issue that builds the real part
// replaces its stand-in behind the same calls. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_records.h"

// What the controller asks of the trackers; calls are recorded for tests
// and logs.
struct trackers_standin {
    bool ship_tracker_enabled = true;
    int renewals = 0;
    int task_trackers = 0;        // CreateTaskTracker (the target is task_manager::target())
    int task_tracker_clears = 0;  // ClearMissionTracker
};
