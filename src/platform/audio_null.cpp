// The silent output: the device's own bookkeeping is the whole playback.
#include "platform/audio_backend.h"

namespace platform {
namespace {

class null_backend final : public audio_backend {
public:
    bool silent() const override { return true; }
    void create_buffer(uint32_t, const sound_data&) override {}
    void destroy_buffer(uint32_t) override {}
    void start(uint32_t, uint32_t, const backend_voice&) override {}
    void update(uint32_t, const backend_voice&) override {}
    void pause(uint32_t, bool) override {}
    void stop(uint32_t) override {}
    void set_listener(const vec3&, const vec3&, const vec3&) override {}
};

}  // namespace

std::unique_ptr<audio_backend> make_null_audio_backend() {
    return std::make_unique<null_backend>();
}

}  // namespace platform
