// The OpenAL path on the library's null output: nothing is heard, but every
// buffer, source and listener call runs against a real implementation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"
#include "platform/log.h"

namespace platform {
namespace {

TEST(audio_openal, plays_through_a_real_device_without_errors) {
    // Has to come before the device is created, because OpenAL Soft reads the variable while it
    // starts up and picks its output.
    setenv("ALSOFT_DRIVERS", "null", 1);
    log_capture log;
    audio_device device{audio_device_options{.headless = false, .max_voices = 8}};
    if (device.silent()) GTEST_SKIP() << "no OpenAL null output here";

    scene world;
    world.add_system(device);
    object& ears = world.create("ears");
    ears.set_position(vec3(0.0f, 0.0f, -2.0f));
    device.set_listener(&ears);
    object& speaker = world.create("speaker");
    audio_source& source = speaker.add<audio_source>(device);
    source.set_spatial(true);
    source.set_clip(device.create_clip(synth_beep(440.0f, 0.2f), "beep"));
    // Writes each sample twice, once for left and once for right, to get a clip in the two channel
    // format as well.
    const clip_handle stereo = [&] {
        sound_data d = synth_click();
        sound_data s{d.sample_rate, 2, {}};
        for (int16_t v : d.samples) s.samples.insert(s.samples.end(), {v, v});
        return device.create_clip(std::move(s), "stereo");
    }();
    ASSERT_TRUE(source.play());
    ASSERT_TRUE(source.play_one_shot(stereo, 0.5f));
    // Moves, fades, pauses and resumes in each frame to reach those source calls. The three steps
    // cover 0.15 s, less than the 0.2 s beep, so it must still be playing.
    for (int i = 0; i < 3; ++i) {
        speaker.set_position(vec3(static_cast<float>(i), 0.0f, 0.0f));
        source.set_volume(0.5f);
        source.pause();
        source.resume();
        world.step(0.05f);
    }
    EXPECT_TRUE(source.is_playing());
    device.destroy_clip(stereo);
    // Together with the first three steps this makes 0.3 s, past the end of the beep.
    for (int i = 0; i < 3; ++i) world.step(0.05f);
    EXPECT_FALSE(source.is_playing());
    world.remove_system(device);
    EXPECT_EQ(log.count(log_level::error), 0);
}

}  // namespace
}  // namespace platform
