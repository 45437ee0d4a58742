/*
 * Runs the engine for a limited number of frames and checks what scripts do to it. Headless runs
 * advance the world by a fixed 1/30 s per frame, so times in a script translate into frame counts.
 * The callback passed to set_ui is called during the run and sees the world time and input of its
 * frame; it records what it saw in locals that are checked once run returns. The one test that
 * needs a window skips itself where none can be created.
 */
#include "platform/engine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace {

std::unique_ptr<platform::engine> headless_engine() {
    // The frame rate is set outside the config, so it is set here for each engine a test makes.
    platform::set_target_frame_rate(30);
    platform::engine_config cfg;
    cfg.headless = true;
    std::string error;
    auto e = platform::engine::create(cfg, &error);
    EXPECT_TRUE(e) << error;
    return e;
}

std::vector<platform::script_event> script(const char* text) {
    auto parsed = platform::parse_script(text, "test.txt");
    // The message after << is evaluated when the check fails, so the error is read just when there
    // is one.
    EXPECT_FALSE(parsed.error) << parsed.error->message;
    return parsed.events;
}

}  // namespace

TEST(Engine, HeadlessRunStopsAtTheFrameLimitWithFixedTime) {
    auto e = headless_engine();
    platform::run_limits limits;
    limits.frames = 90;
    EXPECT_EQ(e->run(limits), 0);
    EXPECT_EQ(e->frames_run(), 90);
    // 90 frames of 1/30 s each make 3 seconds.
    EXPECT_NEAR(e->world().time().time, 3.0, 1e-5);
}

TEST(Engine, ScriptDrivesKeysButtonsAndQuit) {
    auto e = headless_engine();
    int clicks = 0;
    double clicked_at = -1.0;
    bool z_seen = false;
    e->set_ui([&] {
        // The script finds the button by its id, not by the label shown, so this string has to
        // match the one in the script below.
        if (platform::ui::button("start/start_game", "Start")) {
            ++clicks;
            clicked_at = e->world().time().time;
        }
        // The key is down for some of the frames only, so the flag remembers that it was seen.
        z_seen = z_seen || e->input().key_held("Z");
    });
    platform::run_limits limits;
    limits.frames = 1000;
    limits.script = script("at 0.5 press start/start_game\nat 1 key Z\nat 2 quit\n");
    EXPECT_EQ(e->run(limits), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(clicked_at, 0.5, 0.05);
    EXPECT_TRUE(z_seen);
    EXPECT_NEAR(e->frames_run(), 60, 1);  // quit at 2 s of 1/30 s frames
}

TEST(Engine, ScriptFailuresEndTheRunWithAnError) {
    const char* cases[] = {
        "at 0.1 press nowhere/button\nat 5 quit\n",  // no such button
        "at 0.1 key NoSuchKey\nat 5 quit\n",
        "at 0.1 screenshot out.png\nat 5 quit\n",  // headless has no pixels
    };
    for (const char* text : cases) {
        auto e = headless_engine();
        platform::run_limits limits;
        limits.frames = 1000;
        limits.script = script(text);
        EXPECT_EQ(e->run(limits), 1) << text;
        // The scripts fail at 0.1 s, about frame 3. A limit of 30 frames leaves some slack but is
        // far from the quit at 5 s, frame 150.
        EXPECT_LT(e->frames_run(), 30) << text;
    }
}

// A script is a windowed run's only input: the window losing its focus (as
// when another window opens on the same display) must not let go of a key
// the script holds, or the same script ends somewhere else.
TEST(Engine, AScriptedHoldOutlastsTheWindowLosingItsFocus) {
    platform::set_target_frame_rate(30);
    platform::engine_config cfg;
    cfg.width = 320;
    cfg.height = 240;
    cfg.fixed_step = true;
    cfg.msaa_samples = 0;
    std::string error;
    auto e = platform::engine::create(cfg, &error);
    if (!e) GTEST_SKIP() << "no window: " << error;
    int held_frames = 0;
    bool focus_lost = false;
    e->set_ui([&] {
        const double t = e->world().time().time;
        // The event is pushed once, through SDL's own queue, so it takes the same way into the
        // engine as a real loss of focus. Counting starts at 0.6, when it has been handled.
        if (t >= 0.5 && !focus_lost) {
            SDL_Event lost{};
            lost.type = SDL_WINDOWEVENT;
            lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&lost);
            focus_lost = true;
        }
        if (t > 0.6 && t < 1.1 && e->input().key_held("Z")) ++held_frames;
    });
    platform::run_limits limits;
    limits.frames = 1000;
    limits.script = script("at 0.2 hold Z 1\nat 1.5 quit\n");
    EXPECT_EQ(e->run(limits), 0);
    EXPECT_TRUE(focus_lost);
    // The key is held from 0.2 to 1.2, which covers the counted span from 0.6 to 1.1. That span is
    // 15 frames, less one for rounding at its ends.
    EXPECT_GE(held_frames, 14) << "Z was let go while the script held it";
}
