// Touch-sized look of the UI and its font atlas.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/log.h"
#include "platform/ui_private.h"

namespace platform::ui::detail {

namespace {

// Latin with its extensions, Cyrillic with its supplement, and the
// punctuation, currency and arrow signs the texts use. Glyphs the font lacks
// are skipped by the atlas builder.
constexpr ImWchar k_glyph_ranges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1
    0x0100, 0x024F,  // Latin Extended-A and -B
    0x0400, 0x052F,  // Cyrillic, Cyrillic Supplement
    0x2000, 0x206F,  // General Punctuation (dashes, quotes, ellipsis)
    0x20A0, 0x20CF,  // Currency
    0x2100, 0x214F,  // Letterlike (numero sign)
    0x2190, 0x21FF,  // Arrows
    0x25A0, 0x25FF,  // Geometric shapes
    0,
};

}  // namespace

float font_size_for(glm::ivec2 screen, float text_scale) {
    // About 29 lines of text fit the screen's short side: readable at arm's
    // length on a phone, still compact in a desktop window, and a phone held
    // upright gets the same size as held sideways.
    const float short_side = static_cast<float>(std::min(screen.x, screen.y));
    const float automatic = std::clamp(std::round(short_side * 0.034f), 13.0f, 72.0f);
    return std::max(8.0f, std::round(automatic * std::clamp(text_scale, 0.5f, 3.0f)));
}

bool build_fonts(const config& cfg, float pixels) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    bool loaded = false;
    std::error_code ec;
    if (!cfg.font_file.empty() && std::filesystem::is_regular_file(cfg.font_file, ec)) {
        ImFontConfig font_cfg;
        font_cfg.OversampleH = 2;
        font_cfg.OversampleV = 1;
        loaded = io.Fonts->AddFontFromFileTTF(cfg.font_file.string().c_str(), pixels, &font_cfg,
                                              k_glyph_ranges) != nullptr;
    }
    if (!loaded) {
        log_warning(
            cat("ui: font '", cfg.font_file.string(), "' not readable, using the built-in Latin-only font"));
        ImFontConfig font_cfg;
        font_cfg.SizePixels = pixels;
        io.Fonts->AddFontDefault(&font_cfg);
    }
    unsigned char* pixels_out = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels_out, &w, &h);
    return loaded;
}

void apply_touch_style(float scale) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    // Authored for a 16-pixel font, then scaled. Paddings are generous and
    // TouchExtraPadding widens every hit area beyond what is drawn, because
    // a fingertip covers far more than a mouse pointer.
    style.WindowPadding = ImVec2(14, 14);
    style.FramePadding = ImVec2(14, 9);
    style.ItemSpacing = ImVec2(12, 10);
    style.ItemInnerSpacing = ImVec2(10, 8);
    style.TouchExtraPadding = ImVec2(4, 4);
    style.IndentSpacing = 24;
    style.ScrollbarSize = 22;
    style.GrabMinSize = 22;
    style.WindowRounding = 12;
    style.ChildRounding = 10;
    style.FrameRounding = 10;
    style.PopupRounding = 10;
    style.ScrollbarRounding = 12;
    style.GrabRounding = 10;
    style.TabRounding = 10;
    style.WindowBorderSize = 0;
    style.FrameBorderSize = 0;
    style.PopupBorderSize = 1;
    style.WindowTitleAlign = ImVec2(0.5f, 0.5f);
    style.ButtonTextAlign = ImVec2(0.5f, 0.5f);

    // Deep-space panels with a cyan accent, translucent over the world.
    ImVec4* c = style.Colors;
    const ImVec4 accent(0.20f, 0.72f, 0.90f, 1.00f);
    c[ImGuiCol_WindowBg] = ImVec4(0.04f, 0.07f, 0.12f, 0.86f);
    c[ImGuiCol_ChildBg] = ImVec4(0.06f, 0.10f, 0.16f, 0.60f);
    c[ImGuiCol_PopupBg] = ImVec4(0.05f, 0.08f, 0.14f, 0.96f);
    c[ImGuiCol_Border] = ImVec4(0.30f, 0.55f, 0.70f, 0.50f);
    c[ImGuiCol_FrameBg] = ImVec4(0.10f, 0.17f, 0.26f, 0.90f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.14f, 0.26f, 0.38f, 0.90f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.18f, 0.34f, 0.48f, 0.95f);
    c[ImGuiCol_TitleBg] = ImVec4(0.05f, 0.10f, 0.17f, 1.00f);
    c[ImGuiCol_TitleBgActive] = ImVec4(0.08f, 0.18f, 0.28f, 1.00f);
    c[ImGuiCol_Button] = ImVec4(0.11f, 0.30f, 0.44f, 0.92f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.15f, 0.42f, 0.60f, 0.95f);
    c[ImGuiCol_ButtonActive] = accent;
    c[ImGuiCol_Header] = ImVec4(0.11f, 0.30f, 0.44f, 0.80f);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.15f, 0.42f, 0.60f, 0.90f);
    c[ImGuiCol_HeaderActive] = accent;
    c[ImGuiCol_SliderGrab] = accent;
    c[ImGuiCol_SliderGrabActive] = ImVec4(0.45f, 0.85f, 1.00f, 1.00f);
    c[ImGuiCol_CheckMark] = accent;
    c[ImGuiCol_ScrollbarGrab] = ImVec4(0.20f, 0.40f, 0.55f, 0.90f);
    c[ImGuiCol_PlotHistogram] = accent;
    c[ImGuiCol_Text] = ImVec4(0.90f, 0.95f, 1.00f, 1.00f);

    style.ScaleAllSizes(scale);
    ImGui::GetStyle() = style;
}

}  // namespace platform::ui::detail
