/*
 * Keeps clip and voice slots in two tables and mirrors each change to a sound backend, while
 * deciding itself when a voice ends. Callers hold index-plus-generation handles; each lookup
 * checks both, so a handle to a reused slot finds nothing. A source component builds a settings
 * record, stamps its owner on it as the anchor and passes it to the device, which turns it into a
 * backend record with the final gain. Time advances in update, and end_of_frame then sends the
 * listener pose and the positions of spatial voices. Clips must be created before voices can start
 * on them.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio_backend.h"
#include "platform/log.h"

namespace platform {

// A slot is reused after its clip is destroyed, so its index alone does not identify a clip; the
// generation tells the old occupant from the new one.
struct audio_device::clip_slot {
    uint32_t generation = 1;  // bumped on destroy so stale handles miss
    bool used = false;
    std::string name;
    float length = 0.0f;
};

// State of one voice. A paused voice still has used set and keeps its slot. The generation changes
// when the voice ends, not when the slot is taken again, so old handles go stale at once.
struct audio_device::voice_slot {
    uint32_t generation = 1;
    bool used = false;
    bool fresh = false;  // started this frame: counts from the next update
    bool paused = false;
    float time = 0.0f;
    voice_settings settings;
};

namespace {

// A template because voice_slot is a private nested type that a free function cannot name;
// deduction gets round that. The gain is passed in since it also depends on the channel volume,
// which the slot does not hold.
template <class Slot>
backend_voice to_backend(const Slot& v, float gain) {
    backend_voice bv;
    bv.gain = gain;
    bv.pitch = v.settings.pitch;
    bv.loop = v.settings.loop;
    bv.spatial = v.settings.spatial;
    const object* anchor = v.settings.anchor.get();
    // Read anew on each call, so an anchored voice moves only when it is pushed again. Without an
    // anchor the fixed position is used.
    bv.position = anchor ? anchor->position() : v.settings.fixed_position;
    bv.min_distance = v.settings.min_distance;
    bv.max_distance = v.settings.max_distance;
    return bv;
}

// Keeps the index inside the volume array: a value such as count, or a negative one, falls back to
// entry 0, the sounds channel.
int channel_index(audio_channel c) {
    const int i = static_cast<int>(c);
    return i >= 0 && i < static_cast<int>(audio_channel::count) ? i : 0;
}

}  // namespace

// The null backend stands in when hardware is not wanted or not available, so m_backend is set
// from here on and is used without checks. The voice table gets its final size here (a request for
// 0 gives 1, for 1000 gives 256), and the backend is asked for the same number.
audio_device::audio_device(const audio_device_options& options) {
    const int voices = std::clamp(options.max_voices, 1, 256);
    if (!options.headless) m_backend = make_openal_backend(voices);
    if (!m_backend) m_backend = make_null_audio_backend();
    m_voices.resize(static_cast<size_t>(voices));
}

// Defined here, where the backend and slot types are complete; the header only declares them.
audio_device::~audio_device() = default;

bool audio_device::silent() const {
    return m_backend->silent();
}

// --- clips ---------------------------------------------------------------

clip_handle audio_device::create_clip(sound_data data, std::string name) {
    // The remainder test catches a torn last frame: 5 samples in stereo count as 2 frames with 1
    // sample left over, and are refused. Clips that pass have a length above zero.
    if ((data.channels != 1 && data.channels != 2) || data.sample_rate <= 0 || data.frames() <= 0 ||
        data.samples.size() % static_cast<size_t>(data.channels) != 0) {
        log_error(cat("audio: clip '", name, "' has no playable samples (", data.channels, " channels, ",
                      data.sample_rate, " Hz, ", data.samples.size(), " samples)"));
        return {};
    }
    // Takes the first free slot and grows the table only when there is none. Growing may move the
    // slots, so a clip_slot pointer must not be held across this call.
    auto free = std::find_if(m_clips.begin(), m_clips.end(), [](const clip_slot& c) { return !c.used; });
    if (free == m_clips.end()) free = m_clips.insert(m_clips.end(), clip_slot{});
    free->used = true;
    free->name = std::move(name);
    free->length = data.length();
    const auto index = static_cast<uint32_t>(free - m_clips.begin());
    m_backend->create_buffer(index, data);
    return {index, free->generation};
}

clip_handle audio_device::load_clip(const std::filesystem::path& path) {
    sound_result r = load_wav(path);
    if (!r) {
        log_error(cat("audio: ", r.error));
        return {};
    }
    // The clip is named after the file without folder or extension: sfx/step.wav becomes "step".
    return create_clip(std::move(*r.sound), path.stem().string());
}

const audio_device::clip_slot* audio_device::clip_at(clip_handle clip) const {
    if (!clip.valid() || clip.index >= m_clips.size()) return nullptr;
    const clip_slot& c = m_clips[clip.index];
    return c.used && c.generation == clip.generation ? &c : nullptr;
}

// Voices end first, while the handle still matches and before the backend drops the buffer they
// play from. The generation is raised last, which makes every copy of the handle stale.
void audio_device::destroy_clip(clip_handle clip) {
    if (!clip_at(clip)) return;
    for (uint32_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].used && m_voices[i].settings.clip == clip) end_voice(i);
    m_backend->destroy_buffer(clip.index);
    clip_slot& c = m_clips[clip.index];
    c.used = false;
    c.name.clear();
    ++c.generation;
    // Generation 0 marks an invalid handle, so a counter that wraps round skips it.
    if (c.generation == 0) c.generation = 1;
}

bool audio_device::clip_valid(clip_handle clip) const {
    return clip_at(clip) != nullptr;
}

float audio_device::clip_length(clip_handle clip) const {
    const clip_slot* c = clip_at(clip);
    return c ? c->length : 0.0f;
}

// The view points into the slot's own string, so it must not be kept after the clip is destroyed
// or new clips are created.
std::string_view audio_device::clip_name(clip_handle clip) const {
    const clip_slot* c = clip_at(clip);
    return c ? std::string_view(c->name) : std::string_view();
}

// Names need not be unique; the lowest used slot with that name wins.
clip_handle audio_device::find_clip(std::string_view name) const {
    for (uint32_t i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].used && m_clips[i].name == name) return {i, m_clips[i].generation};
    return {};
}

// --- volumes and listener ------------------------------------------------

void audio_device::set_channel_volume(audio_channel channel, float volume) {
    // std::clamp would let NaN through, and it would then spread into the gain of each voice on
    // the channel.
    if (std::isnan(volume)) return;
    m_channel_volume[channel_index(channel)] = std::clamp(volume, 0.0f, 1.0f);
    for (uint32_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].used && m_voices[i].settings.channel == channel) push_voice(i);
}

float audio_device::channel_volume(audio_channel channel) const {
    return m_channel_volume[channel_index(channel)];
}

// --- voices --------------------------------------------------------------

audio_device::voice_slot* audio_device::slot(voice_handle voice) {
    if (!voice.valid() || voice.index >= m_voices.size()) return nullptr;
    voice_slot& v = m_voices[voice.index];
    return v.used && v.generation == voice.generation ? &v : nullptr;
}

const audio_device::voice_slot* audio_device::slot(voice_handle voice) const {
    // Shares the lookup with the other overload, which changes nothing, so casting const away here
    // is harmless.
    return const_cast<audio_device*>(this)->slot(voice);
}

audio_device::voice_handle audio_device::start_voice(const voice_settings& settings) {
    if (!clip_at(settings.clip)) return {};
    auto free = std::find_if(m_voices.begin(), m_voices.end(), [](const voice_slot& v) { return !v.used; });
    if (free == m_voices.end()) {
        // Warns once per spell of full slots: the flag stays set through further refusals and is
        // cleared when a voice ends.
        if (!m_full_warned)
            log_warning(cat("audio: all ", m_voices.size(), " voices busy; a sound was dropped"));
        m_full_warned = true;
        return {};
    }
    // The slot must be filled before the backend call below: voice_gain looks the voice up by
    // handle and would return 0 for a slot not yet marked used.
    free->used = true;
    free->fresh = true;
    free->paused = false;
    free->time = 0.0f;
    free->settings = settings;
    const auto index = static_cast<uint32_t>(free - m_voices.begin());
    m_backend->start(index, settings.clip.index, to_backend(*free, voice_gain({index, free->generation})));
    return {index, free->generation};
}

void audio_device::push_voice(uint32_t index) {
    voice_slot& v = m_voices[index];
    if (!v.used) return;
    m_backend->update(index, to_backend(v, voice_gain({index, v.generation})));
}

void audio_device::end_voice(uint32_t index) {
    voice_slot& v = m_voices[index];
    if (!v.used) return;
    m_backend->stop(index);
    v.used = false;
    // Drops the anchor reference and the clip handle, so a free slot keeps nothing from its last
    // voice.
    v.settings = {};
    ++v.generation;
    if (v.generation == 0) v.generation = 1;
    m_full_warned = false;
}

void audio_device::stop_voice(voice_handle voice) {
    if (slot(voice)) end_voice(voice.index);
}

void audio_device::set_voice_paused(voice_handle voice, bool paused) {
    voice_slot* v = slot(voice);
    // Only real changes reach the backend; repeating a pause or resume does nothing.
    if (!v || v->paused == paused) return;
    v->paused = paused;
    m_backend->pause(voice.index, paused);
}

void audio_device::update_voice(voice_handle voice, const voice_settings& settings) {
    voice_slot* v = slot(voice);
    if (!v) return;
    // Clip and scale belong to the voice and are put back after the copy. This lets a source send
    // one settings record to its main voice and to one-shots that have other clips and scales.
    const clip_handle clip = v->settings.clip;
    const float scale = v->settings.volume_scale;
    v->settings = settings;
    v->settings.clip = clip;
    v->settings.volume_scale = scale;
    push_voice(voice.index);
}

bool audio_device::voice_playing(voice_handle voice) const {
    return slot(voice) != nullptr;
}

bool audio_device::voice_paused(voice_handle voice) const {
    const voice_slot* v = slot(voice);
    return v && v->paused;
}

float audio_device::voice_time(voice_handle voice) const {
    const voice_slot* v = slot(voice);
    return v ? v->time : 0.0f;
}

float audio_device::voice_gain(voice_handle voice) const {
    const voice_slot* v = slot(voice);
    if (!v) return 0.0f;
    // Source volume 0.5, scale 0.8 and channel volume 0.5 give 0.2. The result can pass 1, since a
    // one-shot's scale has no upper limit.
    return v->settings.source_volume * v->settings.volume_scale * channel_volume(v->settings.channel);
}

bool audio_device::play_2d(clip_handle clip, float volume, audio_channel channel) {
    voice_settings s;
    s.clip = clip;
    // A NaN volume becomes 0, so the voice still starts, silently, and holds a slot until its clip
    // runs out.
    s.source_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    s.channel = channel;
    return start_voice(s).valid();
}

bool audio_device::play_at(clip_handle clip, const vec3& position, float volume, audio_channel channel) {
    voice_settings s;
    s.clip = clip;
    s.source_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    s.channel = channel;
    s.spatial = true;
    s.fixed_position = position;
    return start_voice(s).valid();
}

int audio_device::playing_voice_count() const {
    return static_cast<int>(
        std::count_if(m_voices.begin(), m_voices.end(), [](const voice_slot& v) { return v.used; }));
}

void audio_device::stop_all() {
    for (uint32_t i = 0; i < m_voices.size(); ++i) end_voice(i);
}

// Ending a voice only marks its slot free and never resizes the table, so it can be done inside
// the loop.
void audio_device::update(float dt) {
    if (!(dt > 0.0f)) dt = 0.0f;  // NaN and negative steps hold time
    for (uint32_t i = 0; i < m_voices.size(); ++i) {
        voice_slot& v = m_voices[i];
        if (!v.used) continue;
        // Checked before the pause, so a voice paused in the frame it started uses up its skipped
        // step while paused.
        if (v.fresh) {
            v.fresh = false;
            continue;
        }
        if (v.paused) continue;
        const float length = clip_length(v.settings.clip);
        v.time += dt * v.settings.pitch;
        if (v.time < length) continue;
        // The remainder keeps the overshoot: with a 2 s clip at 1.5 s, a 0.5 s step at pitch 2
        // gives 2.5, which wraps to 0.5. The length test keeps fmod from dividing by zero and
        // yielding NaN.
        if (v.settings.loop && length > 0.0f)
            v.time = std::fmod(v.time, length);
        else
            end_voice(i);
    }
}

void audio_device::end_of_frame() {
    if (object* l = m_listener.get())
        m_backend->set_listener(l->position(), l->forward(), l->up());
    else
        m_backend->set_listener(vec3(0.0f), k_forward, k_up);
    // With a silent backend nobody would hear the new positions, so the walk over the voices is
    // skipped.
    if (m_backend->silent()) return;
    for (uint32_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].used && m_voices[i].settings.spatial) push_voice(i);
}

// --- audio_source --------------------------------------------------------

audio_source::audio_source(audio_device& device) : m_device(&device) {}

// The voice handles are left out on purpose: with them, stopping the copy would end the original's
// voices.
audio_source::audio_source(const audio_source& other)
    : component(other),
      play_on_enable(other.play_on_enable),
      m_device(other.m_device),
      m_settings(other.m_settings) {
    m_settings.anchor.reset();
}

audio_source::~audio_source() {
    release();
}

// One-shots carry their own clips and play on. The new clip does not start by itself; play must be
// called.
void audio_source::set_clip(clip_handle clip) {
    if (clip == m_settings.clip) return;
    if (audio_device* d = device()) d->stop_voice(m_main);
    m_main = {};
    m_settings.clip = clip;
}

void audio_source::set_volume(float volume) {
    if (std::isnan(volume)) return;
    m_settings.source_volume = std::clamp(volume, 0.0f, 1.0f);
    push_settings();
}

void audio_source::set_pitch(float pitch) {
    if (std::isnan(pitch)) return;
    m_settings.pitch = std::clamp(pitch, k_min_pitch, k_max_pitch);
    push_settings();
}

void audio_source::set_loop(bool loop) {
    m_settings.loop = loop;
    if (audio_device* d = device()) {
        audio_device::voice_settings s = m_settings;
        s.anchor = weak<object>(&owner());
        d->update_voice(m_main, s);  // one-shots never loop
    }
}

void audio_source::set_channel(audio_channel channel) {
    m_settings.channel = channel;
    push_settings();
}

void audio_source::set_spatial(bool spatial) {
    m_settings.spatial = spatial;
    push_settings();
}

void audio_source::set_distances(float min_distance, float max_distance) {
    // Written as negated comparisons so that NaN fails too. A range of 0..10 is refused, 5..5 is
    // accepted.
    if (!(min_distance > 0.0f) || !(max_distance >= min_distance)) {
        log_warning(
            cat("audio_source::set_distances: bad range ", min_distance, "..", max_distance, "; kept"));
        return;
    }
    m_settings.min_distance = min_distance;
    m_settings.max_distance = max_distance;
    push_settings();
}

// Brings playing voices in line with the settings. The anchor is set on a copy for each push,
// since update_voice overwrites the one the voice holds.
void audio_source::push_settings() {
    audio_device* d = device();
    if (!d) return;
    audio_device::voice_settings s = m_settings;
    s.anchor = weak<object>(&owner());
    d->update_voice(m_main, s);
    s.loop = false;
    for (auto v : m_one_shots) d->update_voice(v, s);
}

bool audio_source::play() {
    audio_device* d = device();
    if (!d || !active()) return false;
    // Stopping first frees the slot, so a playing source can restart even when all voices are
    // busy. If the start then fails, the earlier playback is already gone.
    d->stop_voice(m_main);
    audio_device::voice_settings s = m_settings;
    s.anchor = weak<object>(&owner());
    s.volume_scale = 1.0f;
    m_main = d->start_voice(s);
    return m_main.valid();
}

void audio_source::stop() {
    audio_device* d = device();
    if (!d) return;
    d->stop_voice(m_main);
    m_main = {};
    for (auto v : m_one_shots) d->stop_voice(v);
    m_one_shots.clear();
}

// Affects the main voice only; one-shots keep sounding.
void audio_source::pause() {
    if (audio_device* d = device()) d->set_voice_paused(m_main, true);
}

void audio_source::resume() {
    if (audio_device* d = device()) d->set_voice_paused(m_main, false);
}

bool audio_source::is_playing() const {
    const audio_device* d = device();
    return d && d->voice_playing(m_main) && !d->voice_paused(m_main);
}

bool audio_source::is_paused() const {
    const audio_device* d = device();
    return d && d->voice_paused(m_main);
}

float audio_source::time() const {
    const audio_device* d = device();
    return d ? d->voice_time(m_main) : 0.0f;
}

bool audio_source::play_one_shot(clip_handle clip, float volume_scale) {
    audio_device* d = device();
    if (!d || !active() || std::isnan(volume_scale)) return false;
    // Handles of finished one-shots are dropped here, which keeps the list from growing with each
    // shot.
    std::erase_if(m_one_shots, [d](audio_device::voice_handle v) { return !d->voice_playing(v); });
    audio_device::voice_settings s = m_settings;
    s.clip = clip;
    s.loop = false;
    s.volume_scale = std::max(volume_scale, 0.0f);
    s.anchor = weak<object>(&owner());
    const auto v = d->start_voice(s);
    if (!v.valid()) return false;
    m_one_shots.push_back(v);
    return true;
}

int audio_source::one_shots_playing() const {
    const audio_device* d = device();
    if (!d) return 0;
    return static_cast<int>(
        std::count_if(m_one_shots.begin(), m_one_shots.end(), [d](auto v) { return d->voice_playing(v); }));
}

float audio_source::effective_volume() const {
    const audio_device* d = device();
    return d ? m_settings.source_volume * d->channel_volume(m_settings.channel) : 0.0f;
}

void audio_source::on_enable() {
    if (play_on_enable) play();
}

void audio_source::on_disable() {
    stop();
}

void audio_source::on_destroy() {
    release();
}

// Runs from both on_destroy and the destructor. A second call is harmless because the handles are
// cleared, and stop does not need the owner object.
void audio_source::release() {
    stop();
}

}  // namespace platform
