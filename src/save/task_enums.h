#pragma once
// Task enumerations that are not stored in the save (the stored ones,
// StoryTaskType, ActionType, GoThereActionType, are in save/save_enums.h).

#include <array>
#include <cstdint>
#include <string_view>

#include "save/text_key.h"

// Only texts use it; no task is built from it.
enum class CustomTaskType : std::int32_t {
    move_to_ship,
    go_to_space,
    move_to_space_station,
    move_to_new_system,
    open_space_map,
};
template <>
struct text_key<CustomTaskType> {
    static constexpr std::string_view name = "CustomTaskType";
    static constexpr std::array<std::string_view, 5> names = {
        "move_to_ship", "go_to_space", "move_to_space_station", "move_to_new_system", "open_space_map"};
};
