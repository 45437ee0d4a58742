/*
 * Paints the heads-up markers, labels and arrows on ImGui's background draw list from positions
 * worked out beforehand. draw_trackers() turns each placed marker into a badge box, shifts it with
 * clear_of(), notes the box and then draws shape, arrow and label from the shifted point.
 * draw_scan_marker() draws one object's mark, line, icon and texts with no such shifting. Both use
 * to_screen() for the change of axes.
 */
#include "hud/trackers_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui.h"

using platform::vec2;
using platform::vec4;

namespace {

// Channels are clamped before packing, since an out-of-range value would spill into its
// neighbour's bits; 0.5 becomes 127.5 and rounds to 128.
ImU32 col(const vec4& c, float alpha = 1.0f) {
    auto byte = [](float f) { return int(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

// A rectangle-centred, y-up position to ImGui's top-left, y-down pixels.
ImVec2 to_screen(vec2 p, const tracker_rect& rect, glm::ivec2 screen) {
    // With a whole 1920 by 1080 screen as the rectangle the centre is (960, 540), so p = (0, 100)
    // lands at y = 1080 - 640 = 440, above the middle.
    const vec2 c = rect.centre();
    return {c.x + p.x, float(screen.y) - (c.y + p.y)};
}

// The dark shade goes down first and the coloured outline over it, so the marker stands out on a
// bright background too. The flag has no shade.
void shape(ImDrawList* dl, tracker_shape s, ImVec2 at, float r, ImU32 c, float w) {
    const ImU32 shade = IM_COL32(0, 0, 0, 150);
    switch (s) {
        case tracker_shape::ring:
            dl->AddCircle(at, r + w, shade, 24, w * 2.0f);
            dl->AddCircle(at, r, c, 24, w);
            break;
        case tracker_shape::diamond:
            dl->AddQuadFilled({at.x, at.y - r}, {at.x + r, at.y}, {at.x, at.y + r}, {at.x - r, at.y}, shade);
            dl->AddQuad({at.x, at.y - r}, {at.x + r, at.y}, {at.x, at.y + r}, {at.x - r, at.y}, c, w);
            break;
        case tracker_shape::square:
            dl->AddRectFilled({at.x - r * 0.8f, at.y - r * 0.8f}, {at.x + r * 0.8f, at.y + r * 0.8f}, shade);
            dl->AddRect({at.x - r * 0.8f, at.y - r * 0.8f}, {at.x + r * 0.8f, at.y + r * 0.8f}, c, 0.0f, 0,
                        w);
            break;
        case tracker_shape::chevron:
            dl->AddTriangleFilled({at.x, at.y - r}, {at.x + r, at.y + r * 0.7f}, {at.x - r, at.y + r * 0.7f},
                                  shade);
            dl->AddTriangle({at.x, at.y - r}, {at.x + r, at.y + r * 0.7f}, {at.x - r, at.y + r * 0.7f}, c, w);
            break;
        case tracker_shape::flag:
            dl->AddLine({at.x - r * 0.6f, at.y + r}, {at.x - r * 0.6f, at.y - r}, c, w);
            dl->AddTriangleFilled({at.x - r * 0.6f, at.y - r}, {at.x + r, at.y - r * 0.5f},
                                  {at.x - r * 0.6f, at.y}, c);
            break;
        case tracker_shape::count:
            break;
    }
}

void outlined_text(ImDrawList* dl, ImVec2 at, ImU32 c, const char* text) {
    const ImU32 shade = IM_COL32(0, 0, 0, 190);
    for (const ImVec2 o : {ImVec2(-1, 0), ImVec2(1, 0), ImVec2(0, -1), ImVec2(0, 1)})
        dl->AddText({at.x + o.x, at.y + o.y}, shade, text);
    dl->AddText(at, c, text);
}

}  // namespace

tracker_rect screen_rect(glm::ivec2 screen) {
    return {vec2(0.0f), vec2(screen)};
}

void draw_trackers(const trackers_manager& m, const tracker_rect& rect, glm::ivec2 screen,
                   std::span<const screen_box> keep_out) {
    if (!m.active()) return;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float s = platform::ui::scale();
    const float r = 10.0f * s, w = 2.0f * s;
    const vec2 size(screen);
    // Each badge placed keeps the later ones off it: markers bunched at the
    // border fan out instead of writing their names over each other.
    std::vector<screen_box> taken(keep_out.begin(), keep_out.end());
    for (const tracker& t : m.trackers()) {
        // A tracker not placed yet still holds the default place at the centre, so it is left out
        // until Update() has placed it.
        if (!t.placed || !m.shown(t.tracker_type)) continue;
        ImVec2 at = to_screen(t.place.pos, rect, screen);
        // The marker and its label as one badge, moved off any widget it lands on.
        const std::string& label = m.label_of(t);
        const ImVec2 ts = label.empty() ? ImVec2(0.0f, 0.0f) : ImGui::CalcTextSize(label.c_str());
        // Labels stay inside the screen whatever side the marker is on.
        const auto label_at = [&](ImVec2 p) {
            const float x = std::clamp(p.x - ts.x * 0.5f, 2.0f * s, size.x - ts.x - 2.0f * s);
            // The label goes under the marker unless it would cross the bottom edge: with s = 1
            // and text 13 high on a 1080 screen, a marker at y = 1060 would need 1086, so the
            // label starts above it at 1034.
            const float y =
                p.y + r + 3.0f * s + ts.y < size.y ? p.y + r + 3.0f * s : p.y - r - 3.0f * s - ts.y;
            return ImVec2(x, y);
        };
        const auto badge_of = [&](ImVec2 p) {
            const ImVec2 l = label_at(p);
            const float reach = r + w;
            screen_box b{vec2(p.x - reach, p.y - reach), vec2(p.x + reach, p.y + reach)};
            // An empty label still has a position below the marker, which would stretch the box
            // for nothing.
            if (!label.empty()) {
                b.min = glm::min(b.min, vec2(l.x, l.y));
                b.max = glm::max(b.max, vec2(l.x + ts.x, l.y + ts.y));
            }
            return b;
        };
        // With no room clear of the others too, a badge over another still
        // beats one under a button. A label held inside the screen changes
        // the badge's shape as it moves, so the place is checked again.
        const auto blocked = [&](const screen_box& b, std::span<const screen_box> by) {
            return std::ranges::any_of(by, [&](const screen_box& k) { return overlap(b, k); });
        };
        // taken starts as a copy of keep_out, so this tests widgets and earlier badges at once.
        // The limit of three passes ends a search that a flipping label could keep going.
        for (int pass = 0; pass < 3 && blocked(badge_of(at), taken); ++pass) {
            vec2 move = clear_of(badge_of(at), taken, size, 4.0f * s);
            const screen_box moved{badge_of(at).min + move, badge_of(at).max + move};
            // clear_of() answers zero when nothing is free, which leaves the badge where it was;
            // if that is on a widget, the search runs again against the widgets alone and accepts
            // lying over another marker.
            if (blocked(moved, keep_out)) move = clear_of(badge_of(at), keep_out, size, 4.0f * s);
            at = ImVec2(at.x + move.x, at.y + move.y);
        }
        const screen_box badge = badge_of(at);
        platform::ui::note_box("trackers", badge.min, badge.max);
        taken.push_back(badge);
        const ImU32 c = col(t.look.color);
        shape(dl, t.look.shape, at, r, c, w);
        if (t.place.arrow_shown) {
            // Screen y runs down: the arrow's angle is mirrored.
            const float a = glm::radians(t.place.arrow_degrees);
            const ImVec2 d(std::cos(a), -std::sin(a));
            const ImVec2 n(-d.y, d.x);
            // At s = 1 the tip is 28 pixels from the marker's centre and the base 15, with the
            // corners 8 to either side of the axis.
            const ImVec2 tip(at.x + d.x * (r + 18.0f * s), at.y + d.y * (r + 18.0f * s));
            const ImVec2 base(at.x + d.x * (r + 5.0f * s), at.y + d.y * (r + 5.0f * s));
            const ImVec2 left(base.x + n.x * 8.0f * s, base.y + n.y * 8.0f * s);
            const ImVec2 right(base.x - n.x * 8.0f * s, base.y - n.y * 8.0f * s);
            dl->AddTriangleFilled(tip, left, right, c);
            dl->AddTriangle(tip, left, right, IM_COL32(0, 0, 0, 150), 1.0f * s);
        }
        // label_at() is asked again with the final point, so the text lands inside the box noted
        // above.
        if (!label.empty()) outlined_text(dl, label_at(at), c, label.c_str());
    }
}

void draw_scan_marker(const object_tracker& t, const scan_marker_view& v, const tracker_rect& rect,
                      glm::ivec2 screen) {
    // This flag governs the whole marker: with it off the name is not drawn either.
    if (!v.ico_shown) return;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float s = platform::ui::scale();
    const ImU32 c = col(t.color);
    const ImVec2 mark = to_screen(v.pos, rect, screen);
    const ImVec2 ico(mark.x, mark.y - v.ico_pos.y * s);
    // The line's unscaled length is the icon's full height over the line's
    // full scale, so at any distance it reaches up to the icon.
    const float unit = t.max_line_scale > 0.0f ? t.max_y_pos / t.max_line_scale : 0.0f;
    // For example max_y_pos 120 and max_line_scale 2 give unit = 60, so line_scale 1.5 draws 90
    // pixels at s = 1 and line_scale 2 the full 120.
    dl->AddLine(mark, {mark.x, mark.y - v.line_scale * unit * s}, col(t.color, 0.7f), 1.5f * s);
    dl->AddCircleFilled(mark, 2.5f * s, c);
    const float r = 8.0f * s;
    dl->AddQuadFilled({ico.x, ico.y - r}, {ico.x + r, ico.y}, {ico.x, ico.y + r}, {ico.x - r, ico.y},
                      IM_COL32(0, 0, 0, 140));
    dl->AddQuad({ico.x, ico.y - r}, {ico.x + r, ico.y}, {ico.x, ico.y + r}, {ico.x - r, ico.y}, c, 2.0f * s);
    const std::string dist = v.dist + " m";
    outlined_text(dl, {ico.x + r + 4.0f * s, ico.y - ImGui::GetFontSize() * 0.5f},
                  IM_COL32(255, 255, 255, 230), dist.c_str());
    if (v.name_shown) {
        const ImVec2 ts = ImGui::CalcTextSize(t.name.c_str());
        outlined_text(dl, {ico.x - ts.x * 0.5f, ico.y - r - 4.0f * s - ts.y}, c, t.name.c_str());
    }
}
