/*
 * Checks sources, clips and voices on a headless device, where playback is counted in game time
 * and so gives exact results. Sources start voices on the device, and stepping the scene moves
 * those voices forward because the device is registered as one of its systems. Clips are silent
 * and have round lengths, so the frame in which a voice ends can be worked out by hand. Other
 * tests cover what happens when a clip, source, object or device goes away while something still
 * refers to it.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"

namespace platform {
namespace {

// A mono clip of exactly `seconds` at 1000 Hz, so lengths are exact.
sound_data silence(float seconds) {
    sound_data d;
    d.sample_rate = 1000;
    d.channels = 1;
    // Rounding instead of truncating keeps a product that lands just below a whole number from
    // losing a sample.
    d.samples.assign(static_cast<size_t>(std::lround(seconds * 1000.0f)), 0);
    return d;
}

// The device is declared before the scene, so the scene and its sources are destroyed first. Four
// voices are few enough for a test to use them all up.
struct audio_fixture : ::testing::Test {
    audio_device device{audio_device_options{.headless = true, .max_voices = 4}};
    scene world;
    object& speaker = world.create("speaker");
    audio_source& source = speaker.add<audio_source>(device);
    clip_handle half = device.create_clip(silence(0.5f), "half");
    clip_handle short_clip = device.create_clip(silence(0.2f), "short");

    audio_fixture() { world.add_system(device); }
    ~audio_fixture() override { world.remove_system(device); }
    // Runs n scene steps of dt seconds. A voice started just before the call advances by only n -
    // 1 of them, as its first frame does not count.
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

TEST_F(audio_fixture, headless_device_is_silent_and_keeps_clips) {
    EXPECT_TRUE(device.silent());
    EXPECT_FLOAT_EQ(device.clip_length(half), 0.5f);
    EXPECT_EQ(device.clip_name(half), "half");
    EXPECT_EQ(device.find_clip("short"), short_clip);
    EXPECT_FALSE(device.find_clip("missing").valid());
}

TEST_F(audio_fixture, play_ends_after_clip_length_of_game_time) {
    source.set_clip(half);
    ASSERT_TRUE(source.play());
    EXPECT_TRUE(source.is_playing());
    frames(1);  // the starting frame does not count
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    // Five frames so far, four of them counted: 0.4 of 0.5 seconds. The next frame reaches the end
    // and frees the voice.
    frames(4);
    EXPECT_TRUE(source.is_playing());
    EXPECT_NEAR(source.time(), 0.4f, 1e-5f);
    frames(1);
    EXPECT_FALSE(source.is_playing());
    EXPECT_EQ(device.playing_voice_count(), 0);
}

TEST_F(audio_fixture, pitch_shortens_and_pause_holds_playback) {
    source.set_clip(half);
    source.set_pitch(2.0f);
    source.play();
    // One counted frame at double pitch moves the position by 2 x 0.1 = 0.2, and the ten paused
    // frames below add nothing to it.
    frames(2);
    source.pause();
    EXPECT_FALSE(source.is_playing());
    EXPECT_TRUE(source.is_paused());
    frames(10);
    EXPECT_NEAR(source.time(), 0.2f, 1e-5f);
    // A resumed voice has no uncounted first frame: the next frame takes it to 0.4, still inside
    // the clip.
    source.resume();
    frames(1);
    EXPECT_TRUE(source.is_playing());
    frames(1);  // 0.2 + 2 x 2 x 0.1 = 0.6 > 0.5
    EXPECT_FALSE(source.is_playing());
}

TEST_F(audio_fixture, loop_wraps_and_stop_ends_it) {
    source.set_clip(short_clip);
    source.set_loop(true);
    source.play();
    // 0.7 s is three full passes of 0.2 s and 0.1 s of a fourth, which is the position expected
    // below.
    frames(8);  // 0.7 s of play on a 0.2 s clip
    EXPECT_TRUE(source.is_playing());
    EXPECT_NEAR(source.time(), 0.1f, 1e-5f);
    source.stop();
    EXPECT_FALSE(source.is_playing());
    EXPECT_EQ(device.playing_voice_count(), 0);
}

TEST_F(audio_fixture, one_shots_play_over_the_main_voice_and_end_on_their_own) {
    source.set_clip(half);
    source.set_loop(true);
    source.play();
    // Each one shot takes a voice of its own, so with the looping main voice three are busy. Three
    // frames count as 0.2 s, exactly the length of the short clip.
    ASSERT_TRUE(source.play_one_shot(short_clip, 0.5f));
    ASSERT_TRUE(source.play_one_shot(short_clip));
    EXPECT_EQ(source.one_shots_playing(), 2);
    EXPECT_EQ(device.playing_voice_count(), 3);
    frames(3);
    EXPECT_EQ(source.one_shots_playing(), 0);
    EXPECT_TRUE(source.is_playing());
    EXPECT_FALSE(source.play_one_shot(clip_handle{}));
}

TEST_F(audio_fixture, replaying_restarts_and_does_not_leak_voices) {
    source.set_clip(half);
    // Ten starts are more than the four voices available, so a start that kept the old voice would
    // soon run out. The last start is followed by two frames, one of them counted, hence 0.1.
    for (int i = 0; i < 10; ++i) {
        source.play();
        frames(2);
    }
    EXPECT_EQ(device.playing_voice_count(), 1);
    EXPECT_NEAR(source.time(), 0.1f, 1e-5f);
}

TEST_F(audio_fixture, channel_volumes_scale_sources_and_are_clamped) {
    source.set_volume(0.8f);
    source.set_clip(half);
    source.play();
    device.set_channel_volume(audio_channel::sounds, 0.5f);
    // The source's own volume is multiplied by that of its channel: 0.8 x 0.5 = 0.4, and 0.8 x
    // 0.25 = 0.2 once it moves to music.
    EXPECT_FLOAT_EQ(source.effective_volume(), 0.4f);
    device.set_channel_volume(audio_channel::music, 0.25f);
    EXPECT_FLOAT_EQ(source.effective_volume(), 0.4f);  // another channel
    source.set_channel(audio_channel::music);
    EXPECT_FLOAT_EQ(source.effective_volume(), 0.2f);

    device.set_channel_volume(audio_channel::sounds, 3.0f);
    EXPECT_FLOAT_EQ(device.channel_volume(audio_channel::sounds), 1.0f);
    device.set_channel_volume(audio_channel::sounds, -1.0f);
    EXPECT_FLOAT_EQ(device.channel_volume(audio_channel::sounds), 0.0f);
    device.set_channel_volume(audio_channel::sounds, NAN);
    EXPECT_FLOAT_EQ(device.channel_volume(audio_channel::sounds), 0.0f);
    // NaN is ignored here, so the earlier 0.8 stays. A negative pitch is a real number and is
    // raised to the minimum instead.
    source.set_volume(NAN);
    source.set_pitch(NAN);
    source.set_pitch(-5.0f);
    EXPECT_FLOAT_EQ(source.volume(), 0.8f);
    EXPECT_FLOAT_EQ(source.pitch(), audio_source::k_min_pitch);
}

TEST_F(audio_fixture, destroying_or_disabling_the_source_stops_its_voices) {
    source.set_clip(half);
    source.set_loop(true);
    source.play();
    source.play_one_shot(short_clip);
    // Both the looping voice and the one shot must end at once, without waiting for a scene step.
    speaker.set_active(false);
    EXPECT_EQ(device.playing_voice_count(), 0);
    EXPECT_FALSE(source.play());  // inactive sources stay silent

    speaker.set_active(true);
    source.play();
    source.play_one_shot(short_clip);
    // The voices stop as part of the destroy call, before the object's memory is released by a
    // later step.
    world.destroy(speaker);
    EXPECT_EQ(device.playing_voice_count(), 0);
    frames(1);  // memory freed; nothing dangles
    EXPECT_EQ(device.playing_voice_count(), 0);
}

TEST_F(audio_fixture, destroying_a_clip_stops_it_and_stales_its_handle) {
    source.set_clip(half);
    source.play();
    device.destroy_clip(half);
    EXPECT_FALSE(source.is_playing());
    EXPECT_FALSE(device.clip_valid(half));
    // A stale handle is answered with a length of zero, so callers need no validity check before
    // asking.
    EXPECT_FLOAT_EQ(device.clip_length(half), 0.0f);
    const clip_handle reused = device.create_clip(silence(0.1f), "new");
    EXPECT_EQ(reused.index, half.index);  // slot reused, generation differs
    EXPECT_FALSE(device.clip_valid(half));
    // The source still holds the old handle. It must refuse to play rather than pick up the new
    // clip that now occupies the same slot.
    EXPECT_FALSE(source.play());
}

TEST_F(audio_fixture, starts_beyond_the_voice_limit_are_refused) {
    log_capture log;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(device.play_2d(half)) << i;
    EXPECT_FALSE(device.play_at(half, vec3(1.0f)));
    EXPECT_EQ(log.count(log_level::warning, "voices busy"), 1);
    // Six frames count as 0.5 s, which ends all four voices and makes room for a new start.
    frames(6);
    EXPECT_EQ(device.playing_voice_count(), 0);
    EXPECT_TRUE(device.play_2d(half));
}

TEST_F(audio_fixture, a_cloned_source_copies_settings_not_playback) {
    source.set_clip(half);
    source.set_volume(0.3f);
    source.set_spatial(true);
    source.play();
    // The original is playing when it is cloned, yet the copy must start out silent.
    object& copy = world.clone(speaker);
    auto* copied = copy.get<audio_source>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->is_playing());
    EXPECT_EQ(copied->clip(), half);
    EXPECT_FLOAT_EQ(copied->volume(), 0.3f);
    EXPECT_TRUE(copied->spatial());
    copied->play();
    world.destroy(copy);  // stops the copy's voice only
    EXPECT_TRUE(source.is_playing());
    EXPECT_EQ(device.playing_voice_count(), 1);
}

TEST(audio_device, rejects_clips_without_samples) {
    audio_device device{audio_device_options{.headless = true}};
    log_capture log;
    // Each of the three attempts fails for its own reason, namely an unsupported channel count, no
    // samples and an unreadable file, and each logs one error.
    sound_data bad = silence(0.1f);
    bad.channels = 3;
    EXPECT_FALSE(device.create_clip(bad, "three").valid());
    EXPECT_FALSE(device.create_clip(sound_data{}, "empty").valid());
    EXPECT_FALSE(device.load_clip("/nonexistent/x.wav").valid());
    EXPECT_EQ(log.count(log_level::error), 3);
}

TEST(audio_device, source_outliving_its_device_is_harmless) {
    scene world;
    // The object belongs to the scene, which outlives the inner block, so the source remains after
    // its device is gone. Destroying the device must cut the link so that later calls do not reach
    // it.
    object& o = world.create("o");
    audio_source* source = nullptr;
    {
        audio_device device{audio_device_options{.headless = true}};
        source = &o.add<audio_source>(device);
        source->set_clip(device.create_clip(silence(1.0f), "c"));
        source->play();
    }
    EXPECT_FALSE(source->is_playing());
    EXPECT_FALSE(source->play());
    // The source is torn down after its device, and the step then releases its memory; neither may
    // touch the device.
    world.destroy(o);
    world.step(0.1f);
}

}  // namespace
}  // namespace platform
