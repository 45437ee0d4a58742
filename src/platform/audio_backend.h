#pragma once
// Private: what the device asks of a sound output. The device keeps all
// playback state; a backend only mirrors it to hardware. Indices are the
// device's clip and voice slots.

#include <cstdint>
#include <memory>

#include "platform/audio.h"

namespace platform {

struct backend_voice {
    float gain = 1.0f;  // final, channel master included
    float pitch = 1.0f;
    bool loop = false;
    bool spatial = false;
    vec3 position{0.0f};  // world, game axes
    float min_distance = 1.0f;
    float max_distance = 500.0f;
};

class audio_backend {
public:
    virtual ~audio_backend() = default;
    virtual bool silent() const = 0;
    virtual void create_buffer(uint32_t clip, const sound_data& data) = 0;
    virtual void destroy_buffer(uint32_t clip) = 0;
    virtual void start(uint32_t voice, uint32_t clip, const backend_voice& v) = 0;
    virtual void update(uint32_t voice, const backend_voice& v) = 0;
    virtual void pause(uint32_t voice, bool paused) = 0;
    virtual void stop(uint32_t voice) = 0;
    virtual void set_listener(const vec3& position, const vec3& forward, const vec3& up) = 0;
};

std::unique_ptr<audio_backend> make_null_audio_backend();
// Null when no device or context could be made; logs why.
std::unique_ptr<audio_backend> make_openal_backend(int max_voices);

}  // namespace platform
