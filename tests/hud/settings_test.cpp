// Settings: stored preferences, slider changes and the volume of registered sources.
#include "hud/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/audio.h"
#include "platform/prefs.h"

namespace {

// Runs the settings component against a real preferences file in the temp folder, with audio
// sources and recording callbacks around it. Init reads the store into the current values and the
// sliders. Each setter then writes the store and passes its value on: sensitivity and language to
// a callback, the sounds volume to the registered sources. The store must be set before Init is
// called, and a second component on the same file stands for the next start.
class Settings_ : public ::testing::Test {
protected:
    // The process id in the name keeps test programs that run side by side off each other's file.
    // A leftover file is removed before the store is opened on it, or old values would show up as
    // stored ones.
    Settings_()
        : file(std::filesystem::temp_directory_path() /
               ("velmora_settings_" + std::to_string(getpid()) + ".json")) {
        std::filesystem::remove(file);
        store = platform::prefs(file);
        scene.add_system(audio);
    }
    // The components point at the store, so the scene is dropped before it; the scene reference
    // dangles from here on.
    ~Settings_() override {
        scene_holder.reset();
        std::filesystem::remove(file);
    }

    // Init is left to the caller, so that a test can fill the store or create sources first. The
    // callbacks capture the fixture, which outlives the component.
    settings& make() {
        auto& s = scene.create("settings").add<settings>();
        s.store = &store;
        s.on_sens = [this](float f) { sens_calls.push_back(f); };
        s.on_language = [this](std::string_view code) { language_calls.emplace_back(code); };
        return s;
    }
    platform::audio_source& source(float volume) {
        auto& a = scene.create("src").add<platform::audio_source>(audio);
        a.set_volume(volume);
        return a;
    }

    std::filesystem::path file;
    platform::prefs store;
    platform::audio_device audio{platform::audio_device_options{true, 8}};
    std::unique_ptr<platform::scene> scene_holder = std::make_unique<platform::scene>();
    // Must stay below scene_holder: members are built in declaration order, and this one
    // dereferences it.
    platform::scene& scene = *scene_holder;
    std::vector<float> sens_calls;
    std::vector<std::string> language_calls;
};

TEST_F(Settings_, FirstStartShowsTheDefaults) {
    settings& s = make();
    s.Init();
    EXPECT_FLOAT_EQ(s.sliders.sens, 0.1f);
    EXPECT_FLOAT_EQ(s.sliders.music_vol, 1.0f);
    EXPECT_FLOAT_EQ(s.sliders.sounds_vol, 1.0f);
    EXPECT_FALSE(store.has_key("Sens"));  // nothing is written until a slider moves
}

TEST_F(Settings_, StoredValuesAreReadOnlyWithSensAndKeptInRange) {
    struct row {
        bool with_sens;
        float sens, music, sounds;
        Settings want;
    };
    // "Sens" decides whether anything stored counts: without it the second row's 0.3 and 0.6 are
    // ignored and the volumes come out as 1. In the last row each value is pulled to its nearest
    // bound: 9 to k_max_sens, -2 to 0 and 7 to 1.
    const row rows[] = {
        {true, 0.4f, 0.3f, 0.6f, {0.4f, 0.3f, 0.6f, ""}},
        {false, 0.0f, 0.3f, 0.6f, {0.1f, 1.0f, 1.0f, ""}},  // no "Sens": all defaults
        {true, 9.0f, -2.0f, 7.0f, {settings::k_max_sens, 0.0f, 1.0f, ""}},
    };
    for (const row& r : rows) {
        // The rows share one store, so a key left from the row before would spoil the case without
        // "Sens".
        store.clear();
        if (r.with_sens) store.set_float("Sens", r.sens);
        store.set_float("Music", r.music);
        store.set_float("Sounds", r.sounds);
        settings& s = make();
        s.Init();
        EXPECT_FLOAT_EQ(s.GetSettings().sens, r.want.sens);
        EXPECT_FLOAT_EQ(s.GetSettings().music_vol, r.want.music_vol);
        EXPECT_FLOAT_EQ(s.GetSettings().sounds_vol, r.want.sounds_vol);
        EXPECT_FLOAT_EQ(s.sliders.sens, r.want.sens);
    }
}

TEST_F(Settings_, SoundsSliderStoresAndScalesEveryRegisteredSource) {
    platform::audio_source& a = source(0.8f);
    platform::audio_source& b = source(0.4f);
    // Neither source is handed over by the test; they exist before Init, and that is enough for
    // them to be scaled.
    settings& s = make();
    s.Init();
    EXPECT_FLOAT_EQ(a.volume(), 0.8f);  // untouched until the first change
    s.SetSounds(0.5f);
    EXPECT_FLOAT_EQ(store.get_float("Sounds"), 0.5f);
    // Moving one slider stores the other two as well. "Sens" has to be among them, since the next
    // start ignores the volumes without it.
    EXPECT_FLOAT_EQ(store.get_float("Sens"), 0.1f);
    EXPECT_FLOAT_EQ(store.get_float("Music"), 1.0f);
    // A source plays at its own volume times the slider: 0.8 * 0.5 = 0.4, and 0.4 * 0.5 = 0.2 for
    // the other.
    EXPECT_FLOAT_EQ(a.volume(), 0.4f);
    EXPECT_FLOAT_EQ(b.volume(), 0.2f);

    // Added later: scaled at once; removed: left alone; destroyed: skipped.
    platform::audio_source& c = source(0.6f);
    platform::audio_source* cs[] = {&c};
    s.AddAud(cs);
    EXPECT_FLOAT_EQ(c.volume(), 0.3f);
    platform::audio_source* bs[] = {&b};
    s.RemoveAuds(bs);
    scene.destroy(a.owner());
    s.SetSounds(1.0f);
    EXPECT_FLOAT_EQ(b.volume(), 0.2f);
    // Back at 0.6, not 0.3 * 1.0: the scale is applied to the source's own volume, so repeated
    // changes do not pile up.
    EXPECT_FLOAT_EQ(c.volume(), 0.6f);

    // Music changes only its own value.
    s.SetMusic(0.25f);
    EXPECT_FLOAT_EQ(store.get_float("Music"), 0.25f);
    EXPECT_FLOAT_EQ(c.volume(), 0.6f);
}

TEST_F(Settings_, SensitivityReachesTheControllerAndTheNextStart) {
    settings& s = make();
    s.Init();
    s.SetSens(0.35f);
    ASSERT_EQ(sens_calls.size(), 1u);
    EXPECT_FLOAT_EQ(sens_calls[0], 0.35f);
    // Opened while the first store is still alive, so the setter itself must have written the
    // file.
    platform::prefs reopened(file);  // what the next start reads
    settings& next = scene.create("next").add<settings>();
    next.store = &reopened;
    next.Init();
    EXPECT_FLOAT_EQ(next.sliders.sens, 0.35f);
}

// The language is kept with the other settings; never chosen, nothing is stored.
TEST_F(Settings_, LanguageReachesTheControllerAndTheNextStart) {
    settings& s = make();
    s.Init();
    EXPECT_EQ(s.GetSettings().language, "");
    s.SetSens(0.2f);
    // SetSens stores the other settings too, but an empty language must not become a key.
    EXPECT_FALSE(platform::prefs(file).has_key("Language"));
    s.SetLanguage("ru");
    // Comparing the whole list also proves that SetSens did not call the language callback.
    EXPECT_EQ(language_calls, std::vector<std::string>{"ru"});
    EXPECT_EQ(s.sliders.language, "ru");
    platform::prefs reopened(file);
    settings& next = scene.create("next").add<settings>();
    next.store = &reopened;
    next.Init();
    EXPECT_EQ(next.GetSettings().language, "ru");
    EXPECT_FLOAT_EQ(next.GetSettings().sens, 0.2f);
}

}  // namespace
