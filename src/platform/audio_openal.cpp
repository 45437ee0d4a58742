// OpenAL output. One AL source per device voice slot, made up front so a
// frame never allocates; one AL buffer per clip. Failures after start-up
// (a buffer that cannot be made) leave that clip silent, never the game.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/log.h"

namespace platform {
namespace {

// OpenAL is right-handed with -Z forward; the game is left-handed with +Z
// forward. Mirroring Z maps one onto the other.
vec3 to_al(const vec3& v) {
    return {v.x, v.y, -v.z};
}

std::string hex(ALenum value) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(value), 16);
    return std::string(buf, r.ptr);
}

class openal_backend final : public audio_backend {
public:
    openal_backend(ALCdevice* device, ALCcontext* context, std::vector<ALuint> sources)
        : m_device(device), m_context(context), m_sources(std::move(sources)) {}

    ~openal_backend() override {
        for (ALuint s : m_sources) alSourceStop(s);
        alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
        for (ALuint b : m_buffers)
            if (b != 0) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    bool silent() const override { return false; }

    void create_buffer(uint32_t clip, const sound_data& data) override {
        if (clip >= m_buffers.size()) m_buffers.resize(clip + 1, 0);
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            log_error("audio: cannot create a sound buffer; the clip stays silent");
            return;
        }
        const ALenum format = data.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(buffer, format, data.samples.data(),
                     static_cast<ALsizei>(data.samples.size() * sizeof(int16_t)), data.sample_rate);
        if (alGetError() != AL_NO_ERROR) {
            log_error("audio: cannot upload sound data; the clip stays silent");
            alDeleteBuffers(1, &buffer);
            return;
        }
        m_buffers[clip] = buffer;
    }

    void destroy_buffer(uint32_t clip) override {
        if (clip >= m_buffers.size() || m_buffers[clip] == 0) return;
        // The device has stopped every voice of the clip; detach leftovers so
        // the delete cannot fail on a buffer still queued.
        for (ALuint s : m_sources) {
            ALint b = 0;
            alGetSourcei(s, AL_BUFFER, &b);
            if (static_cast<ALuint>(b) == m_buffers[clip]) {
                alSourceStop(s);
                alSourcei(s, AL_BUFFER, 0);
            }
        }
        alDeleteBuffers(1, &m_buffers[clip]);
        m_buffers[clip] = 0;
    }

    void start(uint32_t voice, uint32_t clip, const backend_voice& v) override {
        if (voice >= m_sources.size()) return;
        const ALuint s = m_sources[voice];
        alSourceStop(s);
        const ALuint buffer = clip < m_buffers.size() ? m_buffers[clip] : 0;
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        update(voice, v);
        if (buffer != 0) alSourcePlay(s);
    }

    void update(uint32_t voice, const backend_voice& v) override {
        if (voice >= m_sources.size()) return;
        const ALuint s = m_sources[voice];
        alSourcef(s, AL_GAIN, v.gain);
        alSourcef(s, AL_PITCH, v.pitch);
        alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
        alSourcei(s, AL_SOURCE_RELATIVE, v.spatial ? AL_FALSE : AL_TRUE);
        const vec3 p = v.spatial ? to_al(v.position) : vec3(0.0f);
        alSource3f(s, AL_POSITION, p.x, p.y, p.z);
        alSourcef(s, AL_REFERENCE_DISTANCE, v.min_distance);
        alSourcef(s, AL_MAX_DISTANCE, v.max_distance);
    }

    void pause(uint32_t voice, bool paused) override {
        if (voice >= m_sources.size()) return;
        if (paused) {
            alSourcePause(m_sources[voice]);
        } else {
            ALint state = 0;
            alGetSourcei(m_sources[voice], AL_SOURCE_STATE, &state);
            if (state == AL_PAUSED) alSourcePlay(m_sources[voice]);
        }
    }

    void stop(uint32_t voice) override {
        if (voice >= m_sources.size()) return;
        alSourceStop(m_sources[voice]);
        alSourcei(m_sources[voice], AL_BUFFER, 0);
    }

    void set_listener(const vec3& position, const vec3& forward, const vec3& up) override {
        const vec3 p = to_al(position);
        const vec3 f = to_al(forward);
        const vec3 u = to_al(up);
        const ALfloat orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
        alListener3f(AL_POSITION, p.x, p.y, p.z);
        alListenerfv(AL_ORIENTATION, orientation);
        // Called once per frame: a cheap place to surface any call that failed
        // since the last frame. Reported once per code so a fault cannot flood the log.
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR &&
            std::find(m_reported.begin(), m_reported.end(), error) == m_reported.end()) {
            m_reported.push_back(error);
            log_error(cat("audio: OpenAL error 0x", hex(error), " during the last frame"));
        }
    }

private:
    ALCdevice* m_device;
    ALCcontext* m_context;
    std::vector<ALuint> m_sources;
    std::vector<ALuint> m_buffers;  // by clip slot, 0 when none
    std::vector<ALenum> m_reported;
};

}  // namespace

std::unique_ptr<audio_backend> make_openal_backend(int max_voices) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        log_warning("audio: no sound device opened; playing silently");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        log_warning("audio: no sound context could be made; playing silently");
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    std::vector<ALuint> sources;
    alGetError();
    for (int i = 0; i < max_voices; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            // Fewer hardware voices than asked: the extra slots play silently.
            log_warning(cat("audio: only ", i, " of ", max_voices, " voices available"));
            break;
        }
        sources.push_back(s);
    }
    log_info(
        cat("audio: playing through '",
            alcGetString(device, ALC_DEVICE_SPECIFIER) ? alcGetString(device, ALC_DEVICE_SPECIFIER) : "?",
            "' with ", sources.size(), " voices"));
    return std::make_unique<openal_backend>(device, context, std::move(sources));
}

}  // namespace platform
