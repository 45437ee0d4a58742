/*
 * Numbers the interface sounds and spoken warnings and pairs each value with its name. Warnings go
 * through text_key, so the generic name lookups work on them; interface sounds have a plain array
 * instead.
 */
#pragma once
// Interface sounds, and the spoken warnings (each language has its own clip
// per value).

#include <array>
#include <cstdint>
#include <string_view>

#include "save/text_key.h"

enum class VoiceType : std::int32_t {
    toxic_warning,
    radiation_warning,
    temperature_warning,
    em_warning,
    health_critical,
};
template <>
struct text_key<VoiceType> {
    static constexpr std::string_view name = "VoiceType";
    // Looked up by enum value, so the order must match VoiceType: em_warning is 3 and names[3].
    static constexpr std::array<std::string_view, 5> names = {
        "toxic_warning", "radiation_warning", "temperature_warning", "em_warning", "health_critical"};
};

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
// Same order as SoundType, from button_click at 0 to planet_scan at 9.
inline constexpr std::array<std::string_view, 10> k_sound_type_names = {
    "button_click",    "window_up", "window_close", "base_build_build", "base_build_delete",
    "fast_move_timer", "power_up",  "create_item",  "create_tech",      "planet_scan"};
