#pragma once
// Spoken warnings; each language has its own clip per value.

#include <array>
#include <cstdint>
#include <string_view>

#include "texts/text_key.h"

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
    static constexpr std::array<std::string_view, 5> names = {
        "toxic_warning", "radiation_warning", "temperature_warning", "em_warning", "health_critical"};
};
