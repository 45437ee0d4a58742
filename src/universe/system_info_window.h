#pragma once
// The window a tap on a star-map system opens: name, planet count, map
// distance and the warp offer. The controller fills the texts from the
// localisation tables and acts on the result; this file only draws.

#include <string>

#include "universe/space_map.h"

struct system_info_texts {
    std::string planets = "Planets";
    std::string distance = "Distance";
    std::string warp = "Warp";
    std::string far = "Too far for the warp engine";
    std::string no_varp = "No warp engine";
    std::string close = "Close";
};

struct system_info_view {
    std::string name;
    int planets_count = 0;
    float distance = 0.0f;
    warp_offer offer = warp_offer::no_varp;
};

enum class system_info_action { none, warp, close };

// Builds the view for a picked system seen from the current one.
system_info_view MakeSystemInfoView(const star_system& current, const star_system& picked,
                                    bool has_varp_engine, float varp_dist);

// ImGui; call between ui::begin_frame and ui::end_frame. Buttons are
// "map/system_info/warp" and "map/system_info/close" for scripts.
system_info_action DrawSystemInfoWindow(const system_info_view& view, const system_info_texts& texts);
