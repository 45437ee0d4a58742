#pragma once
// Enumerations of the notification service: alerts and place banners. The
// value is the key of the text in the language tables; alerts are stored as
// 32-bit integers. Append new values at the end only.

#include <array>
#include <cstdint>
#include <string_view>

#include "save/text_key.h"

enum class AlertType : std::int32_t {
    cant_fast_move,
    ship_not_awalable,
    inventory_if_full,
    tech_allready_instaled,
    vehicle_not_awalable,
    dont_have_ingridients,
    dont_have_money,
    cant_build_base,
    place_is_busy,
    blueprint_allready_have,
    dont_have_raw_mats,
    fast_move_engine_fuel_empty,
    jet_engine_empty,
    varp_not_instaled,
    varp_empty,
    to_higth_for_landing,
    planet_scaner_not_instaled,
    dont_have_datas,
    cant_send_message,
    no_fuel_in_planet_scaner,
    building_max_dist,
    cant_call_ship,  // the recall has no planet under the ship, or no ground under the ghost
};
template <>
struct text_key<AlertType> {
    static constexpr std::string_view name = "AlertType";
    static constexpr std::array<std::string_view, 22> names = {
        "cant_fast_move",
        "ship_not_awalable",
        "inventory_if_full",
        "tech_allready_instaled",
        "vehicle_not_awalable",
        "dont_have_ingridients",
        "dont_have_money",
        "cant_build_base",
        "place_is_busy",
        "blueprint_allready_have",
        "dont_have_raw_mats",
        "fast_move_engine_fuel_empty",
        "jet_engine_empty",
        "varp_not_instaled",
        "varp_empty",
        "to_higth_for_landing",
        "planet_scaner_not_instaled",
        "dont_have_datas",
        "cant_send_message",
        "no_fuel_in_planet_scaner",
        "building_max_dist",
        "cant_call_ship",
    };
};

enum class PlaceInfoType : std::int32_t { planet, space_station, player_base, area, space_system };
template <>
struct text_key<PlaceInfoType> {
    static constexpr std::string_view name = "PlaceInfoType";
    static constexpr std::array<std::string_view, 5> names = {"planet", "space_station", "player_base",
                                                              "area", "space_system"};
};
