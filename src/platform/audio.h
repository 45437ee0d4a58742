#pragma once
// Engine audio: decoded sounds, clips owned by the device, sources on scene
// objects, one listener and a master volume per channel.
//
// The device plays through OpenAL when a device opens; headless, or when no
// device opens, it is silent. Both keep the same state: playback is counted
// in game time (a voice ends once its clip length / pitch of game time has
// passed), so game code and tests behave alike with or without hardware.
// A voice started during a frame starts counting with the next frame.
//
// The app makes one device and adds it to the scene as a system (it advances
// playback in after_update and moves 3D voices in end_of_frame); remove it
// from the scene before destroying it. Sources hold weak references to it.
//
// Ownership: the device owns every clip (`clip_handle` is index+generation;
// destroying a clip stops the voices playing it) and every voice. A source
// owns its voices: disabling or destroying it stops them.
// Coordinates are the game's (left-handed, +Z forward); only the OpenAL
// backend converts. Stereo clips play unpositioned even on a 3D source.
// Threads: main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

// --- decoded sound -------------------------------------------------------

// Signed 16-bit PCM, channels interleaved.
struct sound_data {
    int sample_rate = 0;
    int channels = 0;  // 1 or 2
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    float length() const { return sample_rate > 0 ? static_cast<float>(frames()) / sample_rate : 0.0f; }
};

struct sound_result {
    std::optional<sound_data> sound;
    std::string error;  // "name: what is wrong" when `sound` is empty
    explicit operator bool() const { return sound.has_value(); }
};

// RIFF/WAVE with PCM 8- or 16-bit, mono or stereo. 8-bit samples are widened
// to 16-bit. Anything else, or any inconsistent header, is rejected.
sound_result parse_wav(std::span<const uint8_t> bytes, std::string_view source_name);
sound_result load_wav(const std::filesystem::path& path);

// --- synthesised sound ---------------------------------------------------
// Small clips made in code (clicks, beeps, footsteps) so the game needs no
// assets for them. Deterministic: the same parameters give the same samples.

enum class synth_wave { sine, square, triangle, saw, noise, count };

// Attack, decay to the sustain level, release at the end (seconds). When the
// parts are longer than the sound they are shortened in proportion.
struct synth_envelope {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f;  // level after the decay, 0..1
    float release = 0.02f;
};

struct synth_params {
    synth_wave wave = synth_wave::sine;
    float frequency = 440.0f;    // Hz at the start
    float end_frequency = 0.0f;  // Hz at the end (a linear sweep); 0 keeps `frequency`
    float seconds = 0.1f;
    float amplitude = 0.5f;  // peak, 0..1
    synth_envelope envelope;
    uint32_t seed = 1;  // noise only
};

inline constexpr int k_synth_sample_rate = 22050;

// Mono. Lengths are seconds × sample_rate rounded to the nearest frame;
// negative or NaN lengths give an empty sound.
sound_data synthesize(const synth_params& params, int sample_rate = k_synth_sample_rate);
// One after another; all parts must share rate and channel count (else empty).
sound_data concat(std::span<const sound_data> parts);
// Sample-wise sum with clipping; the result is as long as the longer part.
sound_data mix(const sound_data& a, const sound_data& b);

sound_data synth_click();
sound_data synth_beep(float frequency = 880.0f, float seconds = 0.12f);
// A dull thud of filtered noise; seeds vary the step so repeats do not sound identical.
sound_data synth_footstep(uint32_t seed = 1);

// --- device --------------------------------------------------------------

struct clip_handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: no clip
    bool valid() const { return generation != 0; }
    bool operator==(const clip_handle&) const = default;
};

// Music cues and everything else; settings scale each separately.
enum class audio_channel { sounds, music, count };

struct audio_device_options {
    bool headless = false;  // never try hardware
    int max_voices = 32;    // voices playing at once; a start beyond it is refused
};

class audio_backend;

class audio_device final : public scene_system, public tracked {
public:
    explicit audio_device(const audio_device_options& options = {});
    ~audio_device() override;
    audio_device(const audio_device&) = delete;
    audio_device& operator=(const audio_device&) = delete;

    // True when nothing reaches a speaker (headless or no device opened).
    bool silent() const;

    // Clips. Creating from empty or invalid data logs an error and returns an
    // invalid handle; every query on an invalid handle returns a neutral value.
    clip_handle create_clip(sound_data data, std::string name);
    clip_handle load_clip(const std::filesystem::path& path);  // WAV
    void destroy_clip(clip_handle clip);
    bool clip_valid(clip_handle clip) const;
    float clip_length(clip_handle clip) const;  // seconds, 0 when invalid
    std::string_view clip_name(clip_handle clip) const;
    clip_handle find_clip(std::string_view name) const;

    // Master volume per channel, clamped to 0..1 (NaN is ignored). Applies at
    // once to every voice of the channel.
    void set_channel_volume(audio_channel channel, float volume);
    float channel_volume(audio_channel channel) const;

    // The listener takes this object's world pose each frame; none: the origin.
    void set_listener(object* listener) { m_listener = weak<object>(listener); }
    object* listener() const { return m_listener.get(); }

    // Fire-and-forget voices owned by the device (an explosion whose object
    // is gone at once). Return false when the clip is invalid or no voice is free.
    bool play_2d(clip_handle clip, float volume = 1.0f, audio_channel channel = audio_channel::sounds);
    bool play_at(clip_handle clip, const vec3& position, float volume = 1.0f,
                 audio_channel channel = audio_channel::sounds);

    int playing_voice_count() const;
    void stop_all();

    // Advances playback by dt of game time; the scene calls it through
    // after_update, a device used without a scene calls it directly.
    void update(float dt);
    void after_update(float dt) override { update(dt); }
    // Positions are read here, after cameras have moved in on_late.
    void end_of_frame() override;

    // --- voice interface for audio_source -------------------------------
    struct voice_handle {
        uint32_t index = 0;
        uint32_t generation = 0;
        bool valid() const { return generation != 0; }
    };
    struct voice_settings {
        clip_handle clip;
        float source_volume = 1.0f;
        float volume_scale = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool spatial = false;
        float min_distance = 1.0f;
        float max_distance = 500.0f;
        audio_channel channel = audio_channel::sounds;
        weak<object> anchor;        // spatial voices follow it
        vec3 fixed_position{0.0f};  // spatial voices without an anchor
    };
    voice_handle start_voice(const voice_settings& settings);
    void stop_voice(voice_handle voice);
    void set_voice_paused(voice_handle voice, bool paused);
    // Updates everything but the clip and the volume scale.
    void update_voice(voice_handle voice, const voice_settings& settings);
    bool voice_playing(voice_handle voice) const;  // started, not ended (paused counts)
    bool voice_paused(voice_handle voice) const;
    float voice_time(voice_handle voice) const;  // seconds into the clip
    float voice_gain(voice_handle voice) const;  // volume × scale × channel master

private:
    struct clip_slot;
    struct voice_slot;
    voice_slot* slot(voice_handle voice);
    const voice_slot* slot(voice_handle voice) const;
    const clip_slot* clip_at(clip_handle clip) const;
    void end_voice(uint32_t index);
    void push_voice(uint32_t index);

    std::unique_ptr<audio_backend> m_backend;
    std::vector<clip_slot> m_clips;
    std::vector<voice_slot> m_voices;
    float m_channel_volume[static_cast<int>(audio_channel::count)] = {1.0f, 1.0f};
    weak<object> m_listener;
    bool m_full_warned = false;
};

// --- source component ----------------------------------------------------

// Plays clips at its object: one main voice (play/stop/pause, loops) and any
// number of one-shots on top. 2D sources (UI, music) ignore position; 3D ones
// follow the object. Setting changes reach playing voices at once.
class audio_source : public component {
public:
    explicit audio_source(audio_device& device);
    // A copy takes the settings, not the playback.
    audio_source(const audio_source& other);
    audio_source& operator=(const audio_source&) = delete;
    ~audio_source() override;

    clip_handle clip() const { return m_settings.clip; }
    void set_clip(clip_handle clip);  // stops the main voice when it changes
    float volume() const { return m_settings.source_volume; }
    void set_volume(float volume);  // clamped to 0..1; NaN ignored
    float pitch() const { return m_settings.pitch; }
    void set_pitch(float pitch);  // clamped to k_min_pitch..k_max_pitch; NaN ignored
    bool loop() const { return m_settings.loop; }
    void set_loop(bool loop);
    audio_channel channel() const { return m_settings.channel; }
    void set_channel(audio_channel channel);
    bool spatial() const { return m_settings.spatial; }
    void set_spatial(bool spatial);
    void set_distances(float min_distance, float max_distance);
    bool play_on_enable = false;

    static constexpr float k_min_pitch = 0.05f;
    static constexpr float k_max_pitch = 4.0f;

    // Restarts the clip from its beginning. Does nothing (false) without a
    // clip, a live device or a free voice, or while the source is inactive.
    bool play();
    void stop();  // the main voice and every one-shot
    void pause();
    void resume();
    bool is_playing() const;  // main voice playing and not paused
    bool is_paused() const;
    float time() const;  // seconds into the main clip, 0 when stopped
    // Plays a clip once over whatever plays, at volume × volume_scale.
    bool play_one_shot(clip_handle clip, float volume_scale = 1.0f);
    int one_shots_playing() const;
    // What the main voice is heard at before distance: volume × channel master.
    float effective_volume() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    audio_device* device() const { return m_device.get(); }
    void push_settings();
    void release();

    weak<audio_device> m_device;
    audio_device::voice_settings m_settings;
    audio_device::voice_handle m_main;
    std::vector<audio_device::voice_handle> m_one_shots;
};

}  // namespace platform
