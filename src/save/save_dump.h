#pragma once
// The save graph as JSON, for players and support looking into a save and for
// tests. Deterministic: keys in file member order ("$kind" first), enumerations
// by value name, floats in the shortest form that reads back to the same
// float32, and a record reachable along several paths printed once with
// "$id": n at its first place (n counting from 1 in print order) and as
// {"$ref": n} elsewhere. The interop peer prints the same form.

#include <iosfwd>
#include <string>

#include "save/save_records.h"

namespace save {

std::string dump_save_json(const GameSave& game);

// `velmora --dump-save FILE`: prints FILE's graph to `out` and returns 0;
// writes the reader's error to `err` and returns 2 when FILE cannot be read
// (a FIFO or other non-regular file included); returns 3 when `out` does not
// take the dump (a full disk, a closed pipe).
int dump_save_command(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace save
