// Layers, the reserved band, touch sizes and the layout audit (ui.h).
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/ui.h"
#include "platform/ui_private.h"

namespace platform::ui {

namespace {

struct layout_state {
    layer current = layer::hud;
    // Windows of this frame and the layer each began in.
    std::vector<std::pair<ImGuiWindow*, layer>> tagged;
    layout_report building, last;
    bool modal_now = false, modal_last = false;
    float dpi = 0.0f;
    bool capture_texts = false;
};

layout_state g_layout;

bool is_tagged(const ImGuiWindow* w) {
    return std::ranges::any_of(g_layout.tagged, [w](const auto& t) { return t.first == w; });
}

// Windows begun since the last look belong to the layer that was current.
void tag_new_windows() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (!ctx) return;
    for (ImGuiWindow* w : ctx->Windows) {
        if (!w->Active || w->IsFallbackWindow || is_tagged(w)) continue;
        const ImGuiWindow* root = w->RootWindow ? w->RootWindow : w;
        layer l = g_layout.current;
        for (const auto& [tw, tl] : g_layout.tagged)
            if (tw == root) l = tl;
        g_layout.tagged.emplace_back(w, l);
        if (l == layer::modal) g_layout.modal_now = true;
    }
}

// Moves what ImGui's log caught so far into the frame's texts.
void take_logged_texts() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (!ctx || !ctx->LogEnabled || ctx->LogType != ImGuiLogType_Buffer) return;
    std::string_view all(ctx->LogBuffer.c_str(), static_cast<std::size_t>(ctx->LogBuffer.size()));
    while (!all.empty()) {
        const std::size_t end = std::min(all.find('\n'), all.size());
        if (std::string_view line = all.substr(0, end); line.find_first_not_of(' ') != std::string_view::npos)
            g_layout.building.texts.emplace_back(line);
        all.remove_prefix(std::min(end + 1, all.size()));
    }
    ctx->LogBuffer.clear();
}

std::string window_name(const ImGuiWindow* w) {
    std::string name = w->Name;
    // Child windows are named "parent/child_id"; ImGui's ids after ## are not for people.
    return name;
}

}  // namespace

void detail::layout_begin_frame() {
    g_layout.current = layer::hud;
    g_layout.tagged.clear();
    g_layout.building = {};
    g_layout.modal_last = g_layout.modal_now;
    g_layout.modal_now = false;
    // Depth 0: logging must not open tree nodes the player left closed.
    if (g_layout.capture_texts) ImGui::LogToBuffer(0);
}

void capture_texts(bool on) {
    g_layout.capture_texts = on;
}

void end_window() {
    if (!g_layout.capture_texts) {
        ImGui::End();
        return;
    }
    take_logged_texts();
    ImGui::End();  // ends ImGui's log when the window is a top-level one
    if (!ImGui::GetCurrentContext()->LogEnabled) ImGui::LogToBuffer(0);
}

void note_text(std::string_view text) {
    if (g_layout.capture_texts && !text.empty()) g_layout.building.texts.emplace_back(text);
}

void detail::layout_end_frame() {
    tag_new_windows();
    for (const auto& [w, l] : g_layout.tagged) {
        if (w->Hidden) continue;
        // A window's content that runs past its right edge is cut there.
        const float content = w->DC.CursorMaxPos.x;
        const float edge = w->InnerClipRect.Max.x;
        if (content > edge + 1.0f && !(w->Flags & ImGuiWindowFlags_HorizontalScrollbar)) {
            text_overflow o;
            o.where = window_name(w);
            o.text_width = content - w->InnerRect.Min.x;
            o.box_width = edge - w->InnerRect.Min.x;
            g_layout.building.overflows.push_back(std::move(o));
        }
        // Without a scrollbar, content below the bottom edge is out of reach.
        const float bottom = w->DC.CursorMaxPos.y;
        if ((w->Flags & ImGuiWindowFlags_NoScrollbar) && bottom > w->InnerClipRect.Max.y + 1.0f) {
            text_overflow o;
            o.where = window_name(w) + " (height)";
            o.text_width = bottom - w->InnerRect.Min.y;
            o.box_width = w->InnerClipRect.Max.y - w->InnerRect.Min.y;
            g_layout.building.overflows.push_back(std::move(o));
        }
        if (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) continue;
        layout_box b;
        b.name = window_name(w);
        b.in = l;
        b.min = vec2(w->Pos.x, w->Pos.y);
        b.max = vec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
        g_layout.building.boxes.push_back(std::move(b));
    }
    if (g_layout.capture_texts) {
        take_logged_texts();
        ImGui::LogFinish();
    }
    g_layout.last = std::move(g_layout.building);
    g_layout.building = {};
}

void set_layer(layer l) {
    tag_new_windows();
    g_layout.current = l;
}

layer current_layer() {
    return g_layout.current;
}

bool modal_shown() {
    if (detail::in_frame()) tag_new_windows();
    return g_layout.modal_now || g_layout.modal_last;
}

float band_height() {
    // Two lines of banner text with the panel's padding round them.
    return std::round(font_size() * 2.2f + ImGui::GetStyle().WindowPadding.y * 2.0f);
}

void set_display_dpi(float dpi) {
    g_layout.dpi = dpi > 0.0f ? dpi : 0.0f;
}

float display_dpi() {
    return g_layout.dpi > 0.0f ? g_layout.dpi : k_default_dpi;
}

float min_touch_px() {
    const float dpi = g_layout.dpi > 0.0f ? g_layout.dpi : k_default_dpi;
    const float nine_mm = 9.0f / 25.4f * dpi;
    // A label needs its line and some room round it, whatever the density.
    return std::max(std::round(nine_mm), std::round(2.4f * font_size()));
}

const layout_report& last_layout() {
    return g_layout.last;
}

void note_box(std::string_view name, vec2 min, vec2 max) {
    if (!detail::in_frame()) return;
    g_layout.building.boxes.push_back({std::string(name), g_layout.current, min, max});
}

bool fits(std::string_view where, std::string_view text, float box_width) {
    if (!detail::in_frame()) return true;
    const float w = ImGui::CalcTextSize(text.data(), text.data() + text.size(), true).x;
    if (w <= box_width + 0.5f) return true;
    g_layout.building.overflows.push_back({std::string(where), std::string(text), w, box_width});
    return false;
}

namespace {

float text_width(std::string_view t, float px) {
    return ImGui::GetFont()->CalcTextSizeA(px, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
}

std::string ellipsize_at(std::string_view text, float box_width, float px) {
    if (text_width(text, px) <= box_width) return std::string(text);
    const std::string_view dots = "\xE2\x80\xA6";  // one ellipsis character
    std::size_t end = text.size();
    while (end > 0) {
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        std::string cut(text.substr(0, end));
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        cut += dots;
        if (text_width(cut, px) <= box_width) return cut;
    }
    return std::string(dots);
}

}  // namespace

std::string ellipsize(std::string_view text, float box_width) {
    return ellipsize_at(text, box_width, ImGui::GetFontSize());
}

void text_in_box(std::string_view text, vec2 min, vec2 max, vec4 colour) {
    if (!detail::in_frame()) return;
    const float px = ImGui::GetFontSize();
    const float box = max.x - min.x;
    const float full = text_width(text, px);
    const float scale = full > box && full > 0.0f ? std::max(box / full, k_min_text_scale) : 1.0f;
    const std::string shown = ellipsize_at(text, box, px * scale);
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(ImVec4(colour.r, colour.g, colour.b, colour.a));
    // Shrunk text keeps its line's vertical centre.
    const float y = min.y + (px - px * scale) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), px * scale, ImVec2(min.x, y), c, shown.c_str());
    note_text(text);
    // The whole text on a long press.
    if (shown != text && ImGui::IsMouseHoveringRect(ImVec2(min.x, min.y), ImVec2(max.x, max.y)) &&
        ImGui::GetIO().MouseDownDuration[0] > 0.5f) {
        const std::string whole(text);
        ImGui::SetTooltip("%s", whole.c_str());
    }
}

}  // namespace platform::ui
