#pragma once
// What the current task points at, for the trackers: the object to mark
// (an NPC, a terminal, a planet's special place, the station), or, when the
// goal lies in another star system, the route to it (system ids, the last
// one being the goal). Empty when the hint has no target. Plain data; the
// task manager keeps it up to date whenever the hint changes.

#include <string>
#include <vector>

#include "platform/scene.h"

enum class task_target_kind { none, object, system };

struct task_target {
    task_target_kind kind = task_target_kind::none;
    std::string id;                           // the target's identifier (obj_id or system id)
    platform::weak<platform::object> object;  // kind object: what to mark
    std::vector<std::string> space_path;      // kind system: systems to cross, the goal last

    bool empty() const { return kind == task_target_kind::none; }
};
