#pragma once
// Music cues and the lookup of sound and music kinds by name (the interface
// sounds themselves are in save/sound_enums.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "save/sound_enums.h"

enum class MusicType : std::int32_t { first_start, start_mission, end_mission, first_in_space };
inline constexpr std::array<std::string_view, 4> k_music_type_names = {"first_start", "start_mission",
                                                                       "end_mission", "first_in_space"};

// By name, as the sound data spells them; none for an unknown name.
template <class E, std::size_t N>
std::optional<E> enum_from_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}
