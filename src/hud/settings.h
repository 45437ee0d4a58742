#pragma once
// settings: the player's look sensitivity, the music and sound volumes and
// the language, kept in the stored preferences ("Sens", "Music", "Sounds",
// "Language"), and the volume
// control of every registered sound source.
//
// Sources are registered with the volume they had then (`default_vol`) and
// are played at default_vol x sounds_vol. Sources present at Init keep their
// own volume until the first change; sources added later are scaled at once.
// music_vol is read by the music manager as the scale of its cues only.
// Stored values come from outside: out-of-range ones are clamped at Init.
// Main thread only.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/scene.h"

namespace platform {
class prefs;
}
class localizator;

struct Settings {
    float sens = 0.1f;
    float music_vol = 1.0f;
    float sounds_vol = 1.0f;
    // "auto" (the device's), a language code ("en", "ru"), or empty: never
    // chosen, the shipped default stands.
    std::string language;
};

struct AudioData {
    platform::weak<platform::audio_source> aud;
    float default_vol = 1.0f;
};

class settings final : public platform::component {
public:
    static constexpr float k_min_sens = 0.01f;
    static constexpr float k_max_sens = 1.0f;

    // Told the new look sensitivity when the slider changes it (the look controls).
    std::function<void(float)> on_sens;
    // Told the player's language choice ("auto" or a code the texts have).
    std::function<void(std::string_view)> on_language;
    // Where the values are kept; global_prefs() when null.
    platform::prefs* store = nullptr;
    std::vector<AudioData> auds;
    Settings sett;
    // What the three sliders ("window/sens", "window/music", "window/sounds")
    // show; LoadSettings sets them without running the change handlers.
    Settings sliders;

    // Reads the stored values (all three only when "Sens" exists) and
    // registers every audio source of the scene, inactive ones too.
    void Init();
    void AddAud(std::span<platform::audio_source* const> sources);
    void RemoveAuds(std::span<platform::audio_source* const> sources);
    // Slider handlers: change one value, then SaveSettings.
    void SetSens(float f);
    void SetMusic(float f);
    void SetSounds(float f);
    void SetLanguage(std::string_view code);
    void LoadSettings(const Settings& s) { sliders = s; }
    const Settings& GetSettings() const { return sett; }
    // Stores all three values and applies sounds_vol to every live source.
    void SaveSettings();

    // The settings window (call inside the UI frame while the panel is
    // shown). `path` is the panel's path ("game/settings"): the sliders are
    // "<path>/window/sens" and so on, each with "/less" and "/more" step
    // buttons for fingers and scripts; the language buttons are
    // "<path>/window/language/auto" and "<path>/window/language/<code>" for
    // every language of the texts; the close button "<path>/window/close"
    // calls on_close.
    void Draw(const localizator& texts, std::string_view path, const std::function<void()>& on_close);

private:
    platform::prefs& prefs_store() const;
    void language_row(const localizator& texts, const std::string& path);
    int m_language_rows = 0;  // rows the language buttons took past the first
};

// Every audio source under `o`, inactive ones too (for AddAud and RemoveAuds).
std::vector<platform::audio_source*> audio_sources_of(platform::object& o);
