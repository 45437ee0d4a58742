// Engine textures in ImGui: the attached GL renderer's copy of a texture2d,
// or a plain rectangle where there is none (headless, null backend).

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/render_native.h"
#include "platform/ui.h"
#include "platform/ui_private.h"

namespace platform::ui {

namespace {

ImVec2 im(vec2 v) {
    return ImVec2(v.x, v.y);
}

// What stands in for an image with no GPU copy: flat, and dim enough that a
// white tint does not glare.
ImVec4 stand_in_color(vec4 tint) {
    return ImVec4(0.5f * tint.r, 0.5f * tint.g, 0.5f * tint.b, tint.a);
}

// The ImGui texture id of `tex`'s GPU copy; null when there is none. A window
// without a live GL renderer is a set-up mistake, said once.
ImTextureID texture_id(const texture2d& tex) {
    if (!has_window()) return nullptr;
    const std::uint32_t name = native_texture_name(detail::attached_renderer(), tex);
    if (name == 0) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            log_warning("ui: images need a GL renderer attached (ui::attach); plain rectangles stand in");
        }
        return nullptr;
    }
    // ImGui's GL back end reads the id back as the GL texture name.
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name));
}

bool outside_frame(std::string_view what) {
    if (detail::in_frame()) return false;
    log_error(cat("ui: ", what, " outside a UI frame"));
    return true;
}

}  // namespace

void image(const texture2d& tex, vec2 size, vec2 uv0, vec2 uv1, vec4 tint) {
    if (outside_frame("image")) return;
    if (const ImTextureID id = texture_id(tex)) {
        ImGui::Image(id, im(size), im(uv0), im(uv1), ImVec4(tint.r, tint.g, tint.b, tint.a));
        return;
    }
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(im(size));
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y),
                                              ImGui::ColorConvertFloat4ToU32(stand_in_color(tint)));
}

void draw_image(const texture2d& tex, vec2 min, vec2 max, vec2 uv0, vec2 uv1, vec4 tint) {
    if (outside_frame("draw_image")) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (const ImTextureID id = texture_id(tex)) {
        dl->AddImage(id, im(min), im(max), im(uv0), im(uv1),
                     ImGui::ColorConvertFloat4ToU32(ImVec4(tint.r, tint.g, tint.b, tint.a)));
    } else {
        dl->AddRectFilled(im(min), im(max), ImGui::ColorConvertFloat4ToU32(stand_in_color(tint)));
    }
}

bool image_button(std::string_view path, const texture2d& tex, vec2 size, vec2 uv0, vec2 uv1, vec4 tint) {
    if (outside_frame(cat("image_button '", path, "'"))) return false;
    // The path is the id: ImGui's own ImageButton takes it from the texture,
    // and every icon of an atlas shares one.
    const ImGuiID id = ImGui::GetID(path.data(), path.data() + path.size());
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    bool clicked = false;
    if (const ImTextureID tex_id = texture_id(tex)) {
        clicked = ImGui::ImageButtonEx(id, tex_id, im(size), im(uv0), im(uv1), padding, ImVec4(0, 0, 0, 0),
                                       ImVec4(tint.r, tint.g, tint.b, tint.a));
    } else {
        // The font atlas's white pixel draws the flat stand-in through the same button.
        const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
        clicked =
            ImGui::ImageButtonEx(id, fonts.TexID, im(size), fonts.TexUvWhitePixel, fonts.TexUvWhitePixel,
                                 padding, ImVec4(0, 0, 0, 0), stand_in_color(tint));
    }
    // Always asked, so that the press is consumed on the frame it is due.
    const bool scripted_click = scripted(path);
    return clicked || scripted_click;
}

}  // namespace platform::ui
