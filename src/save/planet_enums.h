#pragma once
// Enumerations of the planet bodies that the texts name: atmospheres and
// gatherable resource objects. (PlanetObjectType is stored in saved tasks and
// lives with the save enumerations.) Append new values at the end only.

#include <array>
#include <cstdint>
#include <string_view>

#include "save/text_key.h"

// Seven values: planet generation draws an integer in [0, 7) for it.
enum class AtmosphereType : std::int32_t { none, normal, hot, cold, toxic, radiation, electromagnetic };
template <>
struct text_key<AtmosphereType> {
    static constexpr std::string_view name = "AtmosphereType";
    static constexpr std::array<std::string_view, 7> names = {
        "none", "normal", "hot", "cold", "toxic", "radiation", "electromagnetic"};
};

enum class ResourseObjectType : std::int32_t { raw, data, gas_flower };
template <>
struct text_key<ResourseObjectType> {
    static constexpr std::string_view name = "ResourseObjectType";
    static constexpr std::array<std::string_view, 3> names = {"raw", "data", "gas_flower"};
};
