/*
 * Plays sounds, voice warnings and music cues as one-shots on the audio source of the owning
 * object, which is looked up at each call. install_sound_bank fills the managers with clips made
 * from a parsed bank, and the play functions then select from those by type. Voice clips take
 * another path: they are loaded from disk when first asked for and then remembered. Volumes are
 * read from the settings at the moment of playing.
 */
#include "hud/sound_manager.h"

#include <string>

#include "hud/settings.h"
#include "hud/sound_bank.h"
#include "platform/log.h"
#include "texts/localizator.h"

std::optional<VoiceType> atmosphere_voice(AtmosphereType t) {
    switch (t) {
        case AtmosphereType::hot:
        case AtmosphereType::cold:
            return VoiceType::temperature_warning;
        case AtmosphereType::toxic:
            return VoiceType::toxic_warning;
        case AtmosphereType::radiation:
            return VoiceType::radiation_warning;
        case AtmosphereType::electromagnetic:
            return VoiceType::em_warning;
        case AtmosphereType::none:
        case AtmosphereType::normal:
            break;
    }
    // Also reached by a value outside the enumeration, which then calls for no warning.
    return std::nullopt;
}

float sound_manager::sounds_vol() const {
    const settings* s = sett.get();
    // Full volume when the settings component is unset or already destroyed.
    return s ? s->GetSettings().sounds_vol : 1.0f;
}

void sound_manager::PlaySound(SoundType t) {
    platform::audio_source* src = source();
    if (!src) return;
    for (const SoundData& d : sounds)
        if (d.sound_type == t) src->play_one_shot(d.sound, sounds_vol());
}

// The result is remembered even when it is invalid, so a missing file is looked for and logged
// once per type. `texts`, `device` and `voice_folder` must therefore be set before a type is first
// requested.
platform::clip_handle sound_manager::voice_clip(VoiceType t) {
    for (const auto& [type, clip] : m_voices)
        if (type == t) return clip;
    platform::clip_handle clip;
    const std::string_view file = texts ? texts->GetVoiceClip(t) : std::string_view{};
    if (!file.empty() && device) {
        const std::filesystem::path path = voice_folder / std::filesystem::path(std::string(file));
        std::error_code ec;
        // The error_code overload reports trouble by returning false instead of throwing.
        if (std::filesystem::is_regular_file(path, ec))
            clip = device->load_clip(path);
        else
            platform::log_warning(
                platform::cat("sound: no voice clip at '", path.string(), "'; the warning stays silent"));
    }
    m_voices.emplace_back(t, clip);
    return clip;
}

void sound_manager::PlayVoice(VoiceType t) {
    platform::audio_source* src = source();
    if (!src) return;
    const platform::clip_handle clip = voice_clip(t);
    if (clip.valid()) src->play_one_shot(clip, sounds_vol());
}

void sound_manager::PlayAtmosphereVoice(AtmosphereType t) {
    if (auto v = atmosphere_voice(t)) PlayVoice(*v);
}

void sound_manager::SetPith(float p) {
    if (platform::audio_source* src = source()) src->set_pitch(p);
}

platform::clip_handle music_manager::pick(const std::vector<platform::clip_handle>& clips) {
    // Keeps size() - 1 below from wrapping around on an empty list. The distribution includes both
    // ends, so three clips draw from 0 to 2.
    if (clips.empty()) return {};
    std::uniform_int_distribution<size_t> d(0, clips.size() - 1);
    return clips[d(m_random)];
}

void music_manager::PlayMisic(MusicType t) {
    platform::clip_handle clip;
    switch (t) {
        case MusicType::first_start:
            clip = first_start_music;
            break;
        case MusicType::first_in_space:
            clip = first_in_space;
            break;
        case MusicType::start_mission:
            clip = pick(start_music);
            break;
        case MusicType::end_mission:
            clip = pick(end_music);
            break;
        default:
            // Leaves both m_last and the music now playing untouched.
            return;
    }
    // Set before the source is checked, so last_played gives the chosen cue even if there is no
    // source to play it.
    m_last = clip;
    platform::audio_source* src = source();
    // Returning before stop() means that a cue without a clip lets the current music run on.
    if (!src || !clip.valid()) return;
    const settings* s = sett.get();
    // One-shots can overlap, so the old cue must be stopped or both would be heard together.
    src->stop();
    src->play_one_shot(clip, s ? s->GetSettings().music_vol : 1.0f);
}

// Appends to the managers' lists without clearing them, so installing a bank twice would make
// PlaySound play each sound twice. An emptied bank adds nothing.
void install_sound_bank(const sound_bank& bank, platform::audio_device& device, sound_manager* sounds,
                        music_manager* music) {
    for (const named_clip_entry& c : bank.clips) device.create_clip(c.sound, c.name);
    if (sounds) {
        int n = 0;
        for (const sound_bank_entry& e : bank.sounds) {
            const auto clip = device.create_clip(
                e.sound, platform::cat("sound_", k_sound_type_names[static_cast<size_t>(e.type)], "_", n++));
            sounds->sounds.push_back({e.type, clip});
        }
    }
    if (music) {
        int n = 0;
        for (const music_bank_entry& e : bank.music) {
            const auto clip = device.create_clip(
                e.sound, platform::cat("music_", k_music_type_names[static_cast<size_t>(e.cue)], "_", n++));
            switch (e.cue) {
                case MusicType::first_start:
                    music->first_start_music = clip;
                    break;
                case MusicType::first_in_space:
                    music->first_in_space = clip;
                    break;
                case MusicType::start_mission:
                    music->start_music.push_back(clip);
                    break;
                case MusicType::end_mission:
                    music->end_music.push_back(clip);
                    break;
            }
        }
    }
}
