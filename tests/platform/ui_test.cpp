/*
 * Drives the UI without a window and checks fonts, text scaling, scripted presses and the way
 * touch and mouse input turn into clicks. The fixture starts a headless UI for each of its tests
 * and shuts it down afterwards; its frame helper runs one whole cycle of input, layout and
 * drawing. Events and presses are queued between frames, and their effect is read from what later
 * frames return. A test that aims at the start button has to draw a frame first, because the
 * button's place is unknown until it has been laid out.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "platform/log.h"
#include "platform/touch_widgets.h"

namespace ui = platform::ui;
using platform::input_state;
using platform::touch_phase;
using platform::vec2;

namespace {

// A headless UI on a 1000 x 500 screen with one 400 x 300 window at the
// top-left corner.
struct Ui : ::testing::Test {
    input_state in;
    // Pixel centre of the start button in the last frame that drew it; zero before that, and left
    // unchanged by frames without the button.
    vec2 button_center{0.0f};

    void SetUp() override {
        ui::config cfg;
        cfg.screen = {1000, 500};
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a UI that
        // did not start.
        ASSERT_TRUE(ui::init_headless(cfg));
    }
    void TearDown() override { ui::shutdown(); }

    // Runs one frame; `screen` draws inside the window. Returns whether the
    // "start/start_game" button was clicked.
    bool frame(const std::function<void()>& screen = {}, bool with_start_button = true) {
        in.begin_frame();
        ui::begin_frame(in, 1.0f / 30.0f);
        // ImGui applies these two calls to the next window only, so they are repeated each frame.
        // The fixed place keeps button_center valid for touches sent in later frames.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("start", nullptr, ImGuiWindowFlags_NoDecoration);
        bool clicked = false;
        if (with_start_button) {
            clicked = ui::button("start/start_game", "Начать игру", vec2(200, 80));
            // The item rectangle belongs to the last widget submitted, so it is read before
            // `screen` can draw another. Corners (10, 10) and (210, 90), for example, give the
            // centre (110, 50).
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            button_center = vec2((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
        }
        // An empty std::function tests false; calling it would throw.
        if (screen) screen();
        ImGui::End();
        ui::end_frame();
        return clicked;
    }
    void touch(int id, touch_phase phase, vec2 px) {
        // Input positions are fractions of the screen: pixel (800, 400) becomes (0.8, 0.8). The
        // divisors fit only the 1000 x 500 screen from SetUp.
        in.inject_touch(id, phase, px.x / 1000.0f, px.y / 500.0f);
    }
};

}  // namespace

TEST_F(Ui, HeadlessFramesRunWithFontsForLatinAndCyrillic) {
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(frame());
    EXPECT_FALSE(ui::has_window());
    EXPECT_EQ(ui::screen_size(), vec2(1000, 500));
    EXPECT_EQ(in.screen_size(), vec2(1000, 500));  // the input learns the UI's display size
    EXPECT_GE(ui::font_size(), 13.0f);
    ImFont* font = ImGui::GetFont();
    ASSERT_NE(font, nullptr);
    // The NoFallback lookup returns null for a character the font lacks, whereas the plain lookup
    // would hand back a substitute glyph and hide the gap.
    EXPECT_NE(font->FindGlyphNoFallback(U'Ж'), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(U'é'), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(U'—'), nullptr);
    ASSERT_NE(ImGui::GetDrawData(), nullptr);
    EXPECT_TRUE(ImGui::GetDrawData()->Valid);
    EXPECT_GT(ImGui::GetStyle().TouchExtraPadding.x, 0.0f);  // hit areas wider than drawn
}

TEST_F(Ui, APhoneUprightAndSidewaysGetTheSameTextSize) {
    ui::set_screen_size({960, 540});
    frame();
    const float sideways = ui::font_size();
    ui::set_screen_size({540, 960});
    frame();
    EXPECT_FLOAT_EQ(ui::font_size(), sideways);
}

TEST_F(Ui, TextGrowsWithTheScreenHeight) {
    const float small = ui::font_size();
    ui::set_screen_size({2400, 1080});
    frame();
    EXPECT_GT(ui::font_size(), small);
    // The scale is measured against a 16 pixel font, so a 24 pixel font would mean 1.5.
    EXPECT_FLOAT_EQ(ui::scale(), ui::font_size() / 16.0f);
}

TEST_F(Ui, ScriptedPressClicksTheButtonOnce) {
    frame();
    EXPECT_TRUE(ui::shown("start/start_game"));
    ui::press("start/start_game");
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    EXPECT_TRUE(ui::take_failed_presses().empty());
}

TEST_F(Ui, PressWaitsForAButtonShownAFrameLater) {
    // Here the press is queued before the button has ever been drawn; one frame without it must
    // not use the press up.
    ui::press("start/start_game");
    EXPECT_FALSE(frame({}, /*with_start_button=*/false));
    EXPECT_TRUE(frame());
    EXPECT_TRUE(ui::take_failed_presses().empty());
}

TEST_F(Ui, PressOnAPathNeverShownIsReported) {
    platform::log_capture log;
    ui::press("start/no_such_button");
    frame();
    EXPECT_TRUE(ui::take_failed_presses().empty());  // still within its patience
    frame();
    const auto failed = ui::take_failed_presses();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, "start/no_such_button");
    EXPECT_NE(failed[0].reason.find("no button 'start/no_such_button'"), std::string::npos);
    EXPECT_EQ(log.count(platform::log_level::error, "start/no_such_button"), 1);
    EXPECT_TRUE(ui::take_failed_presses().empty());
}

TEST_F(Ui, PressOnADisabledButtonFails) {
    bool clicked = false;
    // frame() reports only the start button, so this screen keeps its own result. With |= a click
    // in either of the two frames would stay visible.
    const auto disabled_screen = [&clicked] {
        ImGui::BeginDisabled();
        clicked |= ui::button("start/continue", "Continue");
        ImGui::EndDisabled();
    };
    ui::press("start/continue");
    frame(disabled_screen);
    frame(disabled_screen);
    EXPECT_FALSE(clicked);
    const auto failed = ui::take_failed_presses();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].reason.find("disabled"), std::string::npos);
}

TEST_F(Ui, TapOnAButtonClicksItAndTheFingerBelongsToTheUi) {
    frame();
    platform::joystick stick;
    stick.region = platform::rect{{0, 0}, {1000, 500}};  // under the whole screen
    touch(1, touch_phase::began, button_center);
    touch(2, touch_phase::began, {800, 400});  // off the window
    // The frame is written out by hand because the stick must update after ui::begin_frame has
    // sorted out which fingers are over the UI.
    in.begin_frame();
    ui::begin_frame(in, 1.0f / 30.0f);
    stick.update(in);
    const platform::touch* on_ui = nullptr;
    const platform::touch* off_ui = nullptr;
    // The conditional picks which pointer to assign: id 1 sets on_ui, the other id sets off_ui.
    for (const auto& t : in.touches()) (t.id == 1 ? on_ui : off_ui) = &t;
    ASSERT_TRUE(on_ui && off_ui);
    EXPECT_TRUE(ui::is_over_ui(on_ui->finger));
    EXPECT_FALSE(ui::is_over_ui(off_ui->finger));
    EXPECT_EQ(stick.finger(), off_ui->finger);  // the stick gets only the finger off the UI
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("start", nullptr, ImGuiWindowFlags_NoDecoration);
    EXPECT_FALSE(ui::button("start/start_game", "Начать игру", vec2(200, 80)));  // clicks on release
    ImGui::End();
    ui::end_frame();

    touch(1, touch_phase::ended, button_center);
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
}

TEST_F(Ui, DragFromOutsideTheUiNeverClicks) {
    frame();
    // The press lands outside the 400 x 300 window, so no button holds it when the finger later
    // slides in and lifts.
    touch(1, touch_phase::began, {800, 400});
    frame();
    touch(1, touch_phase::moved, button_center);
    EXPECT_FALSE(frame());
    touch(1, touch_phase::ended, button_center);
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
}

TEST_F(Ui, MouseHoverAndClickActLikeAFinger) {
    frame();
    in.inject_mouse_move(button_center);
    frame();
    EXPECT_TRUE(ImGui::GetIO().MousePos.x == button_center.x);
    in.inject_mouse_button(true, button_center);
    in.inject_mouse_button(false, button_center);  // within one frame: still a click
    // Press and release arrive together but are spread over two frames: this one sees the press,
    // the next one the release that clicks.
    EXPECT_FALSE(frame());
    EXPECT_TRUE(frame());
}

TEST(UiLifecycle, SecondInitFailsAndAMissingFontFallsBack) {
    platform::log_capture log;
    ui::config cfg;
    cfg.font_file = "/nonexistent/font.ttf";
    ASSERT_TRUE(ui::init_headless(cfg));
    EXPECT_EQ(log.count(platform::log_level::warning, "font"), 1);
    EXPECT_FALSE(ui::init_headless(cfg));
    input_state in;
    ui::begin_frame(in, 0.0f);
    // No window is open here, so ImGui places the button in its built-in fallback window.
    EXPECT_FALSE(ui::button("a/b", "B"));
    ui::end_frame();
    ui::shutdown();
    EXPECT_FALSE(ui::initialized());
    ui::shutdown();  // harmless twice
}
