#pragma once
// The save graph <-> the bytes of the save file (MS-NRBF, root GameSave).
// Writing keeps shared records shared (one object, later uses refer to it);
// reading restores that sharing. Reading accepts only the records and
// enumerations of the save graph and the list and array kinds they use, from
// any library name, and treats the bytes as hostile: it never throws, and a
// bad file gives an error naming what is wrong and the byte offset.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_records.h"

namespace save {

// Library every record is written under; the interop peer's assembly has
// this name so the reference reader resolves the records to its own classes.
inline constexpr std::string_view k_save_library =
    "Velmora, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> write_save(const GameSave& game);

struct save_read_result {
    std::unique_ptr<GameSave> game;  // null on error
    std::string error;               // "byte N: what is wrong"
};
save_read_result read_save(std::span<const std::uint8_t> bytes);

}  // namespace save
