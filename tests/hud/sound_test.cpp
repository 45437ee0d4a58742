// Sound and music managers, the sound data and the spoken warnings the build makes.
#include <gtest/gtest.h>

#include <set>

#include "hud/settings.h"
#include "hud/sound_bank.h"
#include "hud/sound_manager.h"
#include "platform/audio.h"
#include "platform/data_folder.h"
#include "texts/text_tables.h"

namespace {

// Checks the path from a sound, voice or music type to a clip playing on a source, and the data
// those clips come from. The fixture puts a sound manager and a music manager in one scene, each
// with its own source, and the tests count the one-shots on it. A voice goes from atmosphere to
// voice type, then to a clip named by the texts and looked for in the voice folder. The sound bank
// tests need no scene: they parse the JSON, compare the problems found and install the clips on a
// device.
class Sounds : public ::testing::Test {
protected:
    Sounds() {
        scene->add_system(audio);
        platform::object& o = scene->create("sound_manager");
        o.add<platform::audio_source>(audio);
        sm = &o.add<sound_manager>();
        sm->device = &audio;
        platform::object& m = scene->create("music_manager");
        m.add<platform::audio_source>(audio);
        mm = &m.add<music_manager>();
    }
    // The sources were made with the audio device, so the scene that holds them goes before it.
    ~Sounds() override { scene.reset(); }
    // All these clips hold the same beep, so tests tell them apart by handle and not by sound.
    platform::clip_handle clip(const char* name) { return audio.create_clip(platform::synth_beep(), name); }

    platform::audio_device audio{platform::audio_device_options{true, 32}};
    std::unique_ptr<platform::scene> scene = std::make_unique<platform::scene>();
    sound_manager* sm = nullptr;
    music_manager* mm = nullptr;
};

TEST_F(Sounds, PlaySoundPlaysEveryEntryOfItsType) {
    // Two of the three entries share a type, so one call starts two one-shots.
    sm->sounds = {{SoundType::button_click, clip("a")},
                  {SoundType::power_up, clip("b")},
                  {SoundType::button_click, clip("c")}};
    sm->PlaySound(SoundType::button_click);
    EXPECT_EQ(sm->source()->one_shots_playing(), 2);
    sm->PlaySound(SoundType::planet_scan);  // no entry: nothing
    EXPECT_EQ(sm->source()->one_shots_playing(), 2);
}

TEST_F(Sounds, AtmosphereWarnings) {
    // Hot and cold share one warning, while none and normal give no voice at all. A new atmosphere
    // type needs a row here.
    const std::pair<AtmosphereType, std::optional<VoiceType>> rows[] = {
        {AtmosphereType::none, std::nullopt},
        {AtmosphereType::normal, std::nullopt},
        {AtmosphereType::hot, VoiceType::temperature_warning},
        {AtmosphereType::cold, VoiceType::temperature_warning},
        {AtmosphereType::toxic, VoiceType::toxic_warning},
        {AtmosphereType::radiation, VoiceType::radiation_warning},
        {AtmosphereType::electromagnetic, VoiceType::em_warning},
    };
    for (const auto& [atm, voice] : rows) EXPECT_EQ(atmosphere_voice(atm), voice) << static_cast<int>(atm);
}

TEST_F(Sounds, AMissingVoiceClipIsSilent) {
    auto texts = start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    // The texts are dereferenced just below, so the test stops here if they did not load.
    ASSERT_TRUE(texts.texts);
    sm->texts = texts.texts.get();
    // The texts still name a clip for each warning, but no file can be found here. Both calls must
    // return quietly with nothing playing.
    sm->voice_folder = "/nonexistent";
    sm->PlayAtmosphereVoice(AtmosphereType::toxic);
    sm->PlayVoice(VoiceType::health_critical);
    EXPECT_EQ(sm->source()->one_shots_playing(), 0);

    // With the clips the build made, the same calls speak.
    sound_manager& real = scene->create("real").add<sound_manager>();
    // Here the source is added after the manager, the other way round from the fixture, and
    // source() still finds it. It is a new source, so its count starts at 0.
    real.owner().add<platform::audio_source>(audio);
    real.device = &audio;
    real.texts = texts.texts.get();
    real.voice_folder = VELMORA_VOICE_DIR;
    real.PlayAtmosphereVoice(AtmosphereType::cold);
    EXPECT_EQ(real.source()->one_shots_playing(), 1);
    // A normal atmosphere has no voice, so the count stays at the one clip already speaking.
    real.PlayAtmosphereVoice(AtmosphereType::normal);
    EXPECT_EQ(real.source()->one_shots_playing(), 1);
}

TEST_F(Sounds, EveryWarningOfEveryLanguageWasMadeByTheBuild) {
    auto loaded = load_text_tables(platform::shipped_data_folder());
    ASSERT_TRUE(loaded.ok());
    for (const Localisation& l : loaded.localisations) {
        for (const VoiceLocal& v : l.voice_clips) {
            const auto path = std::filesystem::path(VELMORA_VOICE_DIR) / v.clip;
            const platform::sound_result r = platform::load_wav(path);
            // Stops at the first file that cannot be read, because r.sound is dereferenced on the
            // next line.
            ASSERT_TRUE(r) << r.error;
            // A file can load and still hold next to nothing; half a second is the least that
            // passes for a spoken warning.
            EXPECT_GT(r.sound->length(), 0.5f) << path;
        }
    }
}

TEST_F(Sounds, MissionMusicPicksAmongItsClips) {
    mm->start_music = {clip("s1"), clip("s2"), clip("s3")};
    mm->first_start_music = clip("first");
    std::set<std::uint32_t> picked;
    // With even, independent picks the chance that 60 tries miss one of the three clips is about 3
    // * (2/3)^60, or 1 in 10 billion, so the test does not fail by bad luck.
    for (int i = 0; i < 60; ++i) {
        mm->PlayMisic(MusicType::start_mission);
        picked.insert(mm->last_played().index);
    }
    EXPECT_EQ(picked.size(), 3u);
    mm->PlayMisic(MusicType::first_start);
    EXPECT_EQ(mm->last_played(), mm->first_start_music);
    mm->PlayMisic(MusicType::end_mission);  // no clips: nothing
    // A cue without clips clears last_played instead of leaving the clip before it there.
    EXPECT_FALSE(mm->last_played().valid());
    mm->PlayMisic(static_cast<MusicType>(7));
    // The one still playing is the first_start clip: the two cues after it had no clips and did
    // not stop it.
    EXPECT_EQ(mm->source()->one_shots_playing(), 1);  // a new cue replaced the old one
}

TEST(SoundBank, ShippedDataCoversEveryTypeAndCue) {
    const sound_bank bank = load_sound_bank(shipped_sound_bank_path());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(bank.ok()) << bank.errors.front();
    // A type may have several entries, so distinct types are counted and compared with the table
    // of names. A type added to that table without a sound in the data fails here.
    std::set<SoundType> types;
    for (const auto& s : bank.sounds) {
        types.insert(s.type);
        EXPECT_GT(s.sound.frames(), 0);
    }
    EXPECT_EQ(types.size(), k_sound_type_names.size());
    std::set<MusicType> cues;
    for (const auto& m : bank.music) cues.insert(m.cue);
    EXPECT_EQ(cues.size(), k_music_type_names.size());
    // The world's own clips land in the device under their names.
    platform::audio_device device(platform::audio_device_options{true, 8});
    // With null for the last two arguments the named clips must still reach the device.
    install_sound_bank(bank, device, nullptr, nullptr);
    for (const char* name :
         {"ship/fast_move_start", "ship/fast_move_loop", "ship/fast_move_end", "weapons/blaster_shot"})
        EXPECT_GT(device.clip_length(device.find_clip(name)), 0.0f) << name;
}

TEST(SoundBank, EveryProblemIsReportedWithItsRecord) {
    const char* text = R"({
      "sounds": [ { "type": "boing", "tones": [ { "wave": "sine" } ] },
                  { "type": "button_click", "tones": [ { "wave": "hum", "seconds": 99 } ], "extra": 1 } ],
      "music": [ { "cue": "first_start", "voices": [ { "notes": "C4:1 H4:1 E4" } ] } ],
      "clips": [ { "name": "a", "tones": [ { "wave": "sine" } ] }, { "name": "a", "tones": [ { "wave": "sine" } ] },
                 { "tones": [ { "wave": "sine" } ] } ],
      "colour": 3 })";
    const sound_bank bank = parse_sound_bank(text, "s.json");
    // The second record has a valid type, yet a fault in its tones is enough to drop it.
    EXPECT_TRUE(bank.sounds.empty());
    // Reading goes on after a fault: one record can give three messages, and the notes are checked
    // past 'H4' to 'E4'. A record without a name is called by its list and index from 0, so the
    // third clip is 'clips[2]'.
    const std::vector<std::string> want = {
        "s.json:2: record 'boing': type: 'boing' is not a sound type",
        std::string("s.json:3: record 'button_click': tones[0].wave: 'hum' is not a wave ") +
            "(sine, square, triangle, saw or noise)",
        "s.json:3: record 'button_click': tones[0].seconds: must be from 0.001 to 10",
        "s.json:3: record 'button_click': extra: unknown field",
        "s.json:4: record 'first_start': voices[0].notes: 'H4' is not a note",
        "s.json:4: record 'first_start': voices[0].notes: 'E4' needs a length in beats, e.g. C4:1",
        "s.json:5: record 'a': name: given twice",
        "s.json:6: record 'clips[2]': name: missing",
        "s.json:7: record 'sound_bank': colour: unknown field",
    };
    EXPECT_EQ(bank.errors, want);
}

TEST(SoundBank, NoteFrequencies) {
    // The other notes follow in equal temperament, a factor of 2^(1/12) for each semitone: C4 is 9
    // below A4, so 440 * 2^(-9/12) = 261.63.
    EXPECT_FLOAT_EQ(note_frequency("A4"), 440.0f);
    EXPECT_NEAR(note_frequency("C4"), 261.63f, 0.01f);
    EXPECT_NEAR(note_frequency("F#2"), 92.50f, 0.01f);
    EXPECT_NEAR(note_frequency("Bb3"), 233.08f, 0.01f);
    // 0 means "not a note". A9 has the right form and is refused too, and C44 shows that extra
    // characters are not skipped.
    for (const char* bad : {"", "A", "H4", "A9", "A#", "C44"}) EXPECT_EQ(note_frequency(bad), 0.0f) << bad;
}

}  // namespace
