#pragma once
// sound_manager plays interface sounds by type and spoken warnings in the
// current language; music_manager plays the music cues of the story. Both
// play on the audio_source of their own object (added before them) and
// scale by the settings: sounds by sounds_vol, music cues by music_vol.
// Missing clips, entries or sources play nothing and never fail.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "hud/sound_types.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "save/planet_enums.h"
#include "save/sound_enums.h"

class settings;
class localizator;
struct sound_bank;

struct SoundData {
    SoundType sound_type = SoundType::button_click;
    platform::clip_handle sound;
};

// The warning an atmosphere calls for; none for none and normal air.
std::optional<VoiceType> atmosphere_voice(AtmosphereType t);

class sound_manager final : public platform::component {
public:
    std::vector<SoundData> sounds;
    platform::audio_device* device = nullptr;  // loads the voice clips
    platform::weak<settings> sett;
    const localizator* texts = nullptr;
    // Voice clip paths from the language tables are relative to this folder.
    std::filesystem::path voice_folder;

    // Every entry of type t, in list order.
    void PlaySound(SoundType t);
    void PlayVoice(VoiceType t);
    void PlayAtmosphereVoice(AtmosphereType t);
    void SetPith(float p);

    platform::audio_source* source() const { return owner().get<platform::audio_source>(); }

private:
    float sounds_vol() const;
    platform::clip_handle voice_clip(VoiceType t);
    // Loaded on first use; an invalid handle remembers a missing file.
    std::vector<std::pair<VoiceType, platform::clip_handle>> m_voices;
};

class music_manager final : public platform::component {
public:
    platform::clip_handle first_start_music;
    platform::clip_handle first_in_space;
    std::vector<platform::clip_handle> start_music;
    std::vector<platform::clip_handle> end_music;
    platform::weak<settings> sett;

    // A new cue replaces the one playing. Values outside the four cues play nothing.
    void PlayMisic(MusicType t);
    // The cue chosen by the last PlayMisic (invalid when nothing played).
    platform::clip_handle last_played() const { return m_last; }
    void set_seed(std::uint32_t seed) { m_random.seed(seed); }

    platform::audio_source* source() const { return owner().get<platform::audio_source>(); }

private:
    platform::clip_handle pick(const std::vector<platform::clip_handle>& clips);
    std::minstd_rand m_random{20240611u};
    platform::clip_handle m_last;
};

// Creates the bank's clips in `device` (the named ones under their names)
// and hands the sounds and cues to the managers (either may be null).
void install_sound_bank(const sound_bank& bank, platform::audio_device& device, sound_manager* sounds,
                        music_manager* music);
