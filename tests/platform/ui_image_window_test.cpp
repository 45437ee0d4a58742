// Engine textures in ImGui on a real GL context: the renderer's copy of a
// texture2d drawn upright, with atlas-style uvs, refreshed after apply(),
// and a stand-in once the renderer is gone. Label "window".

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <functional>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace platform {
namespace {

namespace ui = platform::ui;

bool near(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
}

std::string rgb(const uint8_t* p) {
    return cat(int(p[0]), " ", int(p[1]), " ", int(p[2]));
}

struct UiImageWindow : ::testing::Test {
    std::unique_ptr<window> win;
    std::unique_ptr<renderer> gfx;
    scene empty;  // no camera: the screen is cleared black under the UI
    input_state in;
    // 2 x 2, point-sampled; pixel (0, 0) is the bottom-left one.
    texture2d tex{2, 2};

    void SetUp() override {
        window_config cfg;
        cfg.title = "velmora ui image test";
        cfg.width = 320;
        cfg.height = 240;
        cfg.hidden = true;
        cfg.vsync = false;
        cfg.resizable = false;
        cfg.allow_offscreen = true;
        win = window::open(cfg);
        if (!win)
            GTEST_SKIP() << "no display: neither $DISPLAY nor SDL's offscreen driver could open a GL window";
        gfx = make_gl_renderer(*win);
        ASSERT_NE(gfx, nullptr);
        ASSERT_TRUE(ui::init(*win));
        ui::attach(*gfx);
        tex.set_filter(texture_filter::point);
        tex.set_pixel(0, 0, {1, 0, 0, 1});  // bottom-left red
        tex.set_pixel(1, 0, {0, 1, 0, 1});  // bottom-right green
        tex.set_pixel(0, 1, {0, 0, 1, 1});  // top-left blue
        tex.set_pixel(1, 1, {1, 1, 1, 1});  // top-right white
        tex.apply();
    }
    void TearDown() override {
        if (ui::initialized()) ui::shutdown();
    }

    // One UI frame drawn by the renderer over a black screen, captured.
    image shot(const std::function<void()>& screen) {
        in.begin_frame();
        ui::begin_frame(in, 1.0f / 30.0f);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 240));
        ImGui::Begin("images", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        screen();
        ImGui::End();
        ui::end_frame();
        gfx->render(empty);
        image out;
        EXPECT_TRUE(gfx->capture(out));
        return out;
    }
};

TEST_F(UiImageWindow, TexturesShowUprightWithAtlasUvsAndFollowApply) {
    log_capture logs;
    const auto screen = [&] {
        ImGui::SetCursorScreenPos(ImVec2(10, 10));
        ui::image(tex, vec2(64, 64));
        // One cell, given as an atlas gives it: top-left then bottom-right, v up.
        ui::draw_image(tex, vec2(100, 10), vec2(140, 50), vec2(0.5f, 0.5f), vec2(1.0f, 0.0f));
    };
    image a = shot(screen);
    ASSERT_GT(a.width, 150);
    const uint8_t* top_left = a.pixel(26, 26);
    EXPECT_TRUE(near(top_left, 0, 0, 255)) << rgb(top_left);
    EXPECT_TRUE(near(a.pixel(58, 26), 255, 255, 255)) << rgb(a.pixel(58, 26));
    EXPECT_TRUE(near(a.pixel(26, 58), 255, 0, 0)) << rgb(a.pixel(26, 58));
    EXPECT_TRUE(near(a.pixel(58, 58), 0, 255, 0)) << rgb(a.pixel(58, 58));
    EXPECT_TRUE(near(a.pixel(120, 30), 0, 255, 0)) << rgb(a.pixel(120, 30));  // the bottom-right cell
    EXPECT_TRUE(near(a.pixel(200, 120), 0, 0, 0));                            // nothing elsewhere

    // CPU writes reach the screen once applied, through the same GPU copy.
    tex.set_pixel(0, 1, {1, 1, 0, 1});
    tex.apply();
    image b = shot(screen);
    EXPECT_TRUE(near(b.pixel(26, 26), 255, 255, 0)) << rgb(b.pixel(26, 26));
    EXPECT_EQ(logs.count(log_level::error), 0);
    EXPECT_EQ(logs.count(log_level::warning, "ui:"), 0);
}

TEST_F(UiImageWindow, AfterTheRendererIsGoneAStandInIsDrawnAndSaidOnce) {
    shot([&] { ui::image(tex, vec2(32, 32)); });
    gfx.reset();
    log_capture logs;
    for (int i = 0; i < 2; ++i) {
        in.begin_frame();
        ui::begin_frame(in, 1.0f / 30.0f);
        ImGui::Begin("images");
        ui::image(tex, vec2(32, 32));
        EXPECT_FALSE(ui::image_button("images/one", tex, vec2(32, 32)));
        ImGui::End();
        ui::end_frame();
        ui::draw();
    }
    EXPECT_EQ(logs.count(log_level::warning, "GL renderer"), 1);
    EXPECT_EQ(logs.count(log_level::error), 0);
}

}  // namespace
}  // namespace platform
