#pragma once
// Interface sounds and music cues, by the numbers the rest of the game uses
// (item_sound in items/item_host.h shares the SoundType values).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class SoundType : std::int32_t {
    button_click,
    window_up,
    window_close,
    base_build_build,
    base_build_delete,
    fast_move_timer,
    power_up,
    create_item,
    create_tech,
    planet_scan,
};
inline constexpr std::array<std::string_view, 10> k_sound_type_names = {
    "button_click",    "window_up", "window_close", "base_build_build", "base_build_delete",
    "fast_move_timer", "power_up",  "create_item",  "create_tech",      "planet_scan"};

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
