// Engine textures in ImGui, headless: image buttons registered by path
// (one atlas shared by many buttons), and the plain stand-in drawn where no
// GPU copy exists.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ui = platform::ui;
using platform::vec2;
using platform::vec4;

namespace {

struct UiImage : ::testing::Test {
    platform::input_state in;
    platform::texture2d atlas{4, 4};  // every button below shows a cell of this one texture
    vec2 centre[2]{};                 // of the two buttons, in pixels

    void SetUp() override {
        ui::config cfg;
        cfg.screen = {800, 600};
        ASSERT_TRUE(ui::init_headless(cfg));
    }
    void TearDown() override { ui::shutdown(); }

    // One frame with two image buttons on cells of the atlas; returns which were clicked.
    std::pair<bool, bool> frame(const std::function<void()>& extra = {}) {
        in.begin_frame();
        ui::begin_frame(in, 1.0f / 30.0f);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("icons", nullptr, ImGuiWindowFlags_NoDecoration);
        bool clicked[2];
        for (int i = 0; i < 2; ++i) {
            const float u = 0.5f * float(i);
            clicked[i] = ui::image_button(i == 0 ? "icons/list/0" : "icons/list/1", atlas, vec2(64, 64),
                                          vec2(u, 1.0f), vec2(u + 0.5f, 0.5f));
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            centre[i] = vec2((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
            ImGui::SameLine();
        }
        ImGui::NewLine();
        if (extra) extra();
        ImGui::End();
        ui::end_frame();
        return {clicked[0], clicked[1]};
    }
    void touch(platform::touch_phase phase, vec2 px) {
        in.inject_touch(1, phase, px.x / 800.0f, px.y / 600.0f);
    }
};

// The colour of the vertex nearest `p` among the last frame's vertices, and how far it is.
std::pair<ImU32, float> vertex_near(vec2 p) {
    const ImDrawData* data = ImGui::GetDrawData();
    std::pair<ImU32, float> best{0, 1e9f};
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            const float d = std::abs(v.pos.x - p.x) + std::abs(v.pos.y - p.y);
            if (d < best.second) best = {v.col, d};
        }
    return best;
}

}  // namespace

TEST_F(UiImage, ButtonsOnOneAtlasAreTellApartByTheirPaths) {
    frame();
    EXPECT_TRUE(ui::shown("icons/list/0"));
    EXPECT_TRUE(ui::shown("icons/list/1"));
    EXPECT_GT(centre[1].x, centre[0].x + 64.0f);  // side by side, each taking its size and padding

    ui::press("icons/list/1");
    EXPECT_EQ(frame(), std::pair(false, true));
    EXPECT_EQ(frame(), std::pair(false, false));  // once

    // A finger on the second button clicks it alone, on release.
    touch(platform::touch_phase::began, centre[1]);
    EXPECT_EQ(frame(), std::pair(false, false));
    touch(platform::touch_phase::ended, centre[1]);
    EXPECT_EQ(frame(), std::pair(false, true));
    EXPECT_TRUE(ui::take_failed_presses().empty());
}

TEST_F(UiImage, PressOnADisabledImageButtonFails) {
    ui::press("icons/list/0");
    for (int i = 0; i < 2; ++i) {
        in.begin_frame();
        ui::begin_frame(in, 1.0f / 30.0f);
        ImGui::Begin("icons");
        ImGui::BeginDisabled();
        EXPECT_FALSE(ui::image_button("icons/list/0", atlas, vec2(32, 32)));
        ImGui::EndDisabled();
        ImGui::End();
        ui::end_frame();
    }
    const auto failed = ui::take_failed_presses();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].reason.find("disabled"), std::string::npos);
}

TEST_F(UiImage, HeadlessImagesTakeTheirSpaceAndDrawAPlainTintedRectangle) {
    vec2 image_min{0}, image_size{0};
    frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(20, 200));
        ui::image(atlas, vec2(50, 30), ui::k_uv_top_left, ui::k_uv_bottom_right, vec4(1, 0, 0, 1));
        image_min = vec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y);
        image_size = vec2(ImGui::GetItemRectSize().x, ImGui::GetItemRectSize().y);
        // Painted without layout, over a rectangle of the screen.
        ui::draw_image(atlas, vec2(300, 250), vec2(340, 290), vec2(0), vec2(1), vec4(0, 0, 1, 1));
    });
    EXPECT_EQ(image_min, vec2(20, 200));
    EXPECT_EQ(image_size, vec2(50, 30));
    const ImU32 dim_red = IM_COL32(128, 0, 0, 255), dim_blue = IM_COL32(0, 0, 128, 255);
    for (const vec2 corner : {vec2(20, 200), vec2(70, 230)}) {
        const auto [col, dist] = vertex_near(corner);
        EXPECT_LT(dist, 0.5f);
        EXPECT_EQ(col, dim_red);
    }
    for (const vec2 corner : {vec2(300, 250), vec2(340, 290)}) {
        const auto [col, dist] = vertex_near(corner);
        EXPECT_LT(dist, 0.5f);
        EXPECT_EQ(col, dim_blue);
    }
}

TEST_F(UiImage, OutsideAFrameNothingIsDrawnAndTheCallIsReported) {
    platform::log_capture log;
    ui::image(atlas, vec2(10));
    ui::draw_image(atlas, vec2(0), vec2(10));
    EXPECT_FALSE(ui::image_button("icons/list/0", atlas, vec2(10)));
    EXPECT_EQ(log.count(platform::log_level::error, "outside a UI frame"), 3);
}
