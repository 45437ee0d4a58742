/*
 * Wraps ImGui windows and widgets in a fixed set of colours and sizes, so screens state a tone, a
 * share of the screen or an anchor instead of raw style values. The functions that open a panel
 * read the screen size afresh on each call, place the window with ImGuiCond_Always, push one
 * background colour and call Begin; end_panel undoes both. Between the two, the button and text
 * helpers draw at the current cursor, push their own colours and pop them before returning. Sizes
 * come from platform::ui, so nothing here keeps state between calls except what sits on ImGui's
 * style stacks.
 */
#include "platform/ui_skin.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/ui.h"

namespace platform::skin {

namespace {

ImVec4 im(const platform::vec4& c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

ImVec2 screen() {
    const platform::vec2 s = platform::ui::screen_size();
    return ImVec2(s.x, s.y);
}

// Every panel pushes exactly one colour, its background, so end_panel knows
// what to pop without remembering anything, and panels may nest.
void push_background(const ImVec4& c) {
    ImGui::PushStyleColor(ImGuiCol_WindowBg, c);
}

}  // namespace

platform::vec4 colour(tone t) {
    switch (t) {
        case tone::accent:
            return {0.20f, 0.72f, 0.90f, 1.0f};
        case tone::warning:
            return {1.00f, 0.66f, 0.22f, 1.0f};
        case tone::good:
            return {0.42f, 0.86f, 0.50f, 1.0f};
        case tone::dim:
            return {0.62f, 0.70f, 0.78f, 1.0f};
        case tone::normal:
            // Leaves the switch for the shared return below, which also covers a value outside the
            // enum.
            break;
    }
    return {0.90f, 0.95f, 1.00f, 1.0f};
}

platform::vec4 colour(swatch s) {
    // Lets some swatches be written as bytes: 235 becomes 235/255, about 0.92. The others are
    // given directly as fractions.
    const auto rgba = [](int r, int g, int b, int a) {
        return platform::vec4(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
    };
    switch (s) {
        case swatch::cell_fill:
            return rgba(22, 30, 44, 235);
        case swatch::cell_rim:
            return rgba(80, 110, 150, 255);
        case swatch::slot_fill:
            return rgba(30, 26, 44, 235);
        case swatch::slot_rim:
            return rgba(130, 100, 170, 255);
        case swatch::rim_hovered:
            return rgba(230, 230, 255, 255);
        case swatch::badge:
            return rgba(0, 0, 0, 160);
        case swatch::badge_text:
            return rgba(255, 255, 255, 255);
        case swatch::empty_mark:
            return rgba(90, 110, 140, 255);
        case swatch::enough:
            return {0.6f, 1.0f, 0.6f, 1.0f};
        case swatch::lacking:
            return {1.0f, 0.5f, 0.45f, 1.0f};
        case swatch::ready:
            return {0.9f, 0.94f, 1.0f, 1.0f};
        case swatch::unready:
            return {0.59f, 0.59f, 0.65f, 1.0f};
        case swatch::owned:
            return {0.59f, 0.9f, 0.63f, 1.0f};
        case swatch::offered:
            return {0.92f, 0.94f, 1.0f, 1.0f};
        case swatch::affordable:
            return rgba(255, 220, 120, 255);
        case swatch::unaffordable:
            return rgba(255, 120, 110, 255);
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

// Converts back to bytes, so cell_fill gives 22, 30, 44, 235 again. This conversion ignores the
// style's global alpha, so a colour packed here does not fade under push_alpha.
std::uint32_t packed(swatch s) {
    return ImGui::ColorConvertFloat4ToU32(im(colour(s)));
}

float button_height() {
    return platform::ui::min_touch_px();
}

// The smaller of two limits wins. With share 0.9, max_px 420 and a UI scale of 1, a 1280x720
// screen offers 648 and the cap gives 420; a 300-wide screen gives 270. Using the narrow side
// keeps the width the same when the screen is turned.
float panel_width(float share, float max_px) {
    const ImVec2 s = screen();
    const float narrow = std::min(s.x, s.y);
    return std::min(narrow * share, max_px * platform::ui::scale());
}

bool begin_panel(std::string_view id, platform::vec2 anchor01, platform::vec2 pivot, float width,
                 panel_style style) {
    namespace ui = platform::ui;
    const ImVec2 s = screen();
    // Panels of the HUD and the modal screens live below the banner band:
    // their anchors are fractions of the room under it.
    const float top = ui::current_layer() == ui::layer::band ? 0.0f : ui::band_height();
    // With a 720-high screen, a band of 40 and anchor 0.5, y is 40 + 680 * 0.5 = 380. The pivot
    // then picks which point of the panel lands there, so 0.5 centres it without its size being
    // known.
    ImGui::SetNextWindowPos(ImVec2(s.x * anchor01.x, top + (s.y - top) * anchor01.y), ImGuiCond_Always,
                            ImVec2(pivot.x, pivot.y));
    // A height of 0 leaves that axis to the automatic fit, so only the width is fixed.
    if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    // Keeps a panel with much content from growing past the room under the band. Without a band,
    // or in the band layer itself, no limit is set.
    if (top > 0.0f) ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(s.x, s.y - top));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
    switch (style) {
        case panel_style::card:
            push_background(ImVec4(0.04f, 0.08f, 0.14f, 0.90f));
            break;
        case panel_style::glass:
            push_background(ImVec4(0.03f, 0.06f, 0.11f, 0.62f));
            break;
        case panel_style::modal:
            push_background(ImVec4(0.05f, 0.09f, 0.16f, 0.97f));
            // Applies to a modal in any layer, the HUD included, where the layer test further down
            // would leave the flag on.
            flags &= ~ImGuiWindowFlags_NoBringToFrontOnFocus;
            break;
        case panel_style::warning:
            push_background(ImVec4(0.42f, 0.20f, 0.04f, 0.94f));
            break;
        case panel_style::clear:
            // The background is not drawn in this style, yet a colour is still pushed, because
            // end_panel pops one whatever the style was.
            push_background(ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
            flags |= ImGuiWindowFlags_NoBackground;
            break;
    }
    // ImGui puts a new window that never comes to the front behind every
    // other: right for the HUD, wrong for a dialog's text over its own
    // backdrop or a banner over a dimmed screen.
    if (ui::current_layer() != ui::layer::hud) flags &= ~ImGuiWindowFlags_NoBringToFrontOnFocus;
    // ImGui wants a null-terminated name, which a string_view does not promise, hence the copy.
    std::string name(id);
    const bool open = ImGui::Begin(name.c_str(), nullptr, flags);
    // A dialog takes the gamepad's focus when it appears, so its buttons can be walked at once.
    if (style == panel_style::modal && ImGui::IsWindowAppearing() &&
        (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad))
        ImGui::SetWindowFocus();
    return open;
}

// Holds back 2% of the room as a margin: a 720-high screen with top 40 gives 680 * 0.98 = 666.4.
float screen_room(float top) {
    return (screen().y - top) * 0.98f;
}

bool begin_screen(std::string_view id, platform::vec2 size, platform::vec2 pivot01, float top, bool behind) {
    const ImVec2 s = screen();
    const ImVec2 pivot(pivot01.x, pivot01.y);
    const ImVec2 most(s.x * 0.96f, screen_room(top));
    // The same fraction serves as anchor and pivot, so 0 sits flush with the start of the room, 1
    // with its end, and 0.5 in the middle.
    ImGui::SetNextWindowPos(ImVec2(s.x * pivot.x, top + (s.y - top) * pivot.y), ImGuiCond_Always, pivot);
    ImGui::SetNextWindowSize(ImVec2(std::min(size.x, most.x), size.y > 0 ? std::min(size.y, most.y) : 0.0f),
                             ImGuiCond_Always);
    // The min above cannot limit a height of 0, which means fit the content; this constraint caps
    // the fitted height as well.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), most);
    // Overrides only the alpha of the background pushed below, and only for the next Begin. A
    // screen that stays behind keeps the style's own translucency.
    if (!behind) ImGui::SetNextWindowBgAlpha(0.98f);
    // Pushes the current colour unchanged, purely so that end_panel has its one colour to pop.
    push_background(ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
    std::string name(id);
    const bool open =
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         (behind ? ImGuiWindowFlags_NoBringToFrontOnFocus : 0));
    // A screen takes the gamepad's focus as it appears, so the D-pad walks
    // its tabs and cells at once (the backdrop drawn before it would hold it).
    if (ImGui::IsWindowAppearing() && (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad))
        ImGui::SetWindowFocus();
    return open;
}

// Takes `top` as plain pixels and adds no banner height itself. The horizontal pivot of 0.5 keeps
// the strip centred as its figures change width.
void begin_top_strip(std::string_view id, float top) {
    const ImVec2 s = screen();
    ImGui::SetNextWindowPos(ImVec2(s.x * 0.5f, top), ImGuiCond_Always, ImVec2(0.5f, 0));
    push_background(ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
    std::string name(id);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing);
}

// Needed once for every begin call, even one that returned false, since the window and the colour
// were pushed regardless. Anything the caller pushed on the colour stack inside the panel must be
// popped first, or this removes the wrong entry.
void end_panel() {
    platform::ui::end_window();
    ImGui::PopStyleColor();
}

// Opens and closes its own window, so it takes no end_panel. It leaves inputs enabled, unlike the
// top strip, which is what lets it catch touches.
void modal_backdrop(std::string_view id, float alpha) {
    const ImVec2 s = screen();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(s, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.01f, 0.03f, alpha));
    // The style rounds window corners, which would leave the corners of the screen undimmed.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    std::string name(id);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    platform::ui::end_window();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

// Only accent and warning recolour the button; other tones keep the style's colours. The pressed
// colour is not overridden for either, and `pushed` keeps the pop equal to the pushes, with 0
// popping nothing.
bool button(std::string_view path, std::string_view label, float width, tone t) {
    const float w = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
    int pushed = 0;
    if (t == tone::accent) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.12f, 0.52f, 0.70f, 0.96f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.18f, 0.62f, 0.82f, 1.0f));
        pushed = 2;
    } else if (t == tone::warning) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.62f, 0.36f, 0.08f, 0.96f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.76f, 0.46f, 0.12f, 1.0f));
        pushed = 2;
    }
    const bool clicked = platform::ui::button(path, label, platform::vec2(w, button_height()));
    ImGui::PopStyleColor(pushed);
    return clicked;
}

bool round_button(std::string_view path, std::string_view glyph) {
    const float h = button_height();
    // A radius of half the side turns the square into a circle.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, h * 0.5f);
    const bool clicked = platform::ui::button(path, glyph, platform::vec2(h, h));
    ImGui::PopStyleVar();
    return clicked;
}

void title(std::string_view t, float size) {
    ImGui::SetWindowFontScale(size);
    ImGui::PushStyleColor(ImGuiCol_Text, im(colour(tone::normal)));
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopStyleColor();
    // Resets to 1 rather than to the earlier scale, so a window font scale set by the caller is
    // lost after this call. The other helpers that take a size do the same.
    ImGui::SetWindowFontScale(1.0f);
}

void text(std::string_view t, tone c) {
    ImGui::PushStyleColor(ImGuiCol_Text, im(colour(c)));
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopStyleColor();
}

void wrapped(std::string_view t, tone c) {
    ImGui::PushStyleColor(ImGuiCol_Text, im(colour(c)));
    // Position 0 means wrapping at the right edge of the window's content.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void centred(std::string_view t, tone c, float size) {
    ImGui::SetWindowFontScale(size);
    // Measured after the scale is set, so the width matches what is drawn. In 300 pixels, a text
    // of 100 moves right by 100; one wider than the space starts at the cursor.
    const float w = ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
    const float avail = ImGui::GetContentRegionAvail().x;
    if (avail > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) * 0.5f);
    text(t, c);
    ImGui::SetWindowFontScale(1.0f);
}

void fitted(std::string_view where, std::string_view t, float max_width, tone c, float size, bool centre) {
    (void)where;
    ImGui::SetWindowFontScale(size);
    // A text of 260 with max_width 200 gets a box of 200, and one of 120 keeps 120. The floor of 1
    // keeps the box from becoming empty or negative.
    const float w = std::min(ImGui::CalcTextSize(t.data(), t.data() + t.size()).x, std::max(max_width, 1.0f));
    const float avail = ImGui::GetContentRegionAvail().x;
    if (centre && avail > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) * 0.5f);
    // Read after centring and before Dummy, which reserves the box in the layout and moves the
    // cursor on. The text is then drawn into that reserved box while the font scale still applies.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    ImGui::Dummy(ImVec2(w, h));
    platform::ui::text_in_box(t, platform::vec2(p.x, p.y), platform::vec2(p.x + w, p.y + h), colour(c));
    ImGui::SetWindowFontScale(1.0f);
}

void chip(std::string_view label, std::string_view value, tone dot) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    dl->AddCircleFilled(ImVec2(p.x + h * 0.4f, p.y + h * 0.5f), h * 0.3f,
                        ImGui::GetColorU32(im(colour(dot))));
    // Draw-list shapes take no layout space, so this reserves it. At a line height of 20 the dot
    // spans 2 to 14 pixels of the 16 reserved.
    ImGui::Dummy(ImVec2(h * 0.8f, h));
    ImGui::SameLine();
    text(label, tone::dim);
    ImGui::SameLine();
    text(value, tone::normal);
}

// Nested calls replace the value instead of combining: 0.5 inside 0.5 draws at 0.5, not 0.25.
void push_alpha(float alpha) {
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::clamp(alpha, 0.0f, 1.0f));
}
// Pops the latest style variable, whichever it is, so others pushed since push_alpha must be
// popped first.
void pop_alpha() {
    ImGui::PopStyleVar();
}

}  // namespace platform::skin
