#pragma once
// Save graphs for tests, the interop peer and the benchmark.

#include <memory>

#include "save/save_records.h"

namespace save_samples {

// A new game as the controller builds it: tool, player and ship inventory,
// the ship inventory shared with the current SpaceshipData.
std::unique_ptr<GameSave> new_game();

// Every record kind, every item, blueprint and task-action kind, shared
// records, null references and strings, null list entries, empty lists,
// non-ASCII text and awkward floats.
std::unique_ptr<GameSave> rich_game();

// 3 inventories of 200 items, 50 bases of 200 blocks, 20 ship designs of
// 60 parts, 30 tasks.
std::unique_ptr<GameSave> large_game();

}  // namespace save_samples
