/*
 * Condenses two map systems into a plain copied view, then draws it as a small panel at the bottom
 * of the screen. Drawing reads only that view and the supplied texts. The pressed button comes
 * back as an action, so warping or closing is left to the caller.
 */
#include "universe/system_info_window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui.h"

system_info_view MakeSystemInfoView(const star_system& current, const star_system& picked,
                                    bool has_varp_engine, float varp_dist) {
    system_info_view v;
    v.name = picked.info.name;
    v.planets_count = picked.info.planets_count;
    v.distance = glm::distance(current.position, picked.position);
    v.offer = DirectWarpOffer(current.position, picked.position, has_varp_engine, varp_dist);
    return v;
}

system_info_action DrawSystemInfoWindow(const system_info_view& view, const system_info_texts& texts) {
    namespace ui = platform::ui;
    const float s = ui::scale();
    const platform::vec2 screen = ui::screen_size();
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y - 24.0f * s), ImGuiCond_Always,
                            ImVec2(0.5f, 1.0f));
    // A height of 0 lets ImGui fit the window to its contents, which differ by offer; the width is
    // capped at 94% of narrow screens.
    ImGui::SetNextWindowSize(ImVec2(std::min(360.0f * s, screen.x * 0.94f), 0.0f), ImGuiCond_Always);
    system_info_action action = system_info_action::none;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("##system_info", nullptr, flags)) {
        ImGui::TextUnformatted(view.name.c_str());
        ImGui::Separator();
        ImGui::TextUnformatted(platform::cat(texts.planets, ": ", view.planets_count).c_str());
        // Rounding to whole tenths first lets the carry reach the integer part: 9.96 becomes 100
        // tenths and prints as 10.0.
        const int tenths = static_cast<int>(std::lround(view.distance * 10.0f));
        ImGui::TextUnformatted(platform::cat(texts.distance, ": ", tenths / 10, ".", tenths % 10).c_str());
        switch (view.offer) {
            case warp_offer::warp:
                if (ui::button("map/system_info/warp", texts.warp)) action = system_info_action::warp;
                // Keeps the close button beside warp; the other offers end in wrapped text, so
                // close falls below them.
                ImGui::SameLine();
                break;
            case warp_offer::far:
                ImGui::TextWrapped("%s", texts.far.c_str());
                break;
            case warp_offer::no_varp:
                ImGui::TextWrapped("%s", texts.no_varp.c_str());
                break;
        }
        if (ui::button("map/system_info/close", texts.close)) action = system_info_action::close;
    }
    // Stands outside the if because ImGui needs an End for each Begin, even one that returned
    // false.
    platform::ui::end_window();
    return action;
}
