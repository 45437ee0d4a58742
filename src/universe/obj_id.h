#pragma once
// Identifiers of systems, planets, stations, special places and characters.
// Task records and online records store them, so GenerateID must give the
// same 15 characters for a seed on every device and in every version.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene.h"

// 15 characters over A-Z, a-z, 0-9 from the subtractive generator seeded
// with `seed` (one draw in [0, 62) per character).
std::string GenerateID(std::int32_t seed);

class obj_id final : public platform::component {
public:
    std::string id;

    // `i` when given, else the identifier GenerateID makes from `seed`.
    void SetID(std::string_view i, std::int32_t seed);
};
