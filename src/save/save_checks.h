#pragma once
// The bounds a loaded save is held to before the game applies it. The reader
// vouches for the shape of the graph and for enumerations; these are the
// values: one flipped bit in a cell count must not make the inventory screen
// walk half a billion cells, and a NaN position must not reach the terrain
// or every later save.
//
// Out-of-range counts and cell numbers are clamped, non-finite or far-away
// poses go back to the record's default, texts are cut to a length the
// screens can show. Each record changed is named in one warning line.

#include <cstddef>
#include <cstdint>

#include "save/save_records.h"

namespace save {

inline constexpr std::int32_t k_max_cells = 100;               // item or tech cells of one inventory
inline constexpr std::int32_t k_max_item_count = 1'000'000;    // one stack, a task goal, a price
inline constexpr std::int32_t k_max_currency = 1'000'000'000;  // money and data
inline constexpr float k_max_health = 100.0f;
inline constexpr float k_max_energy = 100.0f;        // a tech's charge, percent
inline constexpr float k_max_coordinate = 1.0e7f;    // metres from the floating origin
inline constexpr float k_max_ray_length = 10000.0f;  // a tool's reach
inline constexpr std::size_t k_max_text_bytes = 256;
inline constexpr std::size_t k_max_message_bytes = 250;

// Cuts `text` to at most `max_bytes` without splitting a UTF-8 sequence.
// True when it was cut.
bool cap_text(std::string& text, std::size_t max_bytes);

// A position finite and within k_max_coordinate, a rotation finite: what a
// live pose must be before a save takes it.
bool pose_is_sane(const TRS& t);

// Brings every value of `game` within the bounds above, in place. Returns the
// number of records changed (each logged once).
int check_loaded_save(GameSave& game);

}  // namespace save
