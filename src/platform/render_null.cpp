// Headless backend: nothing reaches a GPU; the frame stays inspectable
// through renderer::last_frame().

#include "platform/render.h"

namespace platform {

namespace {

class null_renderer final : public renderer {
public:
    explicit null_renderer(ivec2 screen) : m_screen(screen) {}
    ivec2 screen_size() const override { return m_screen; }
    std::string_view backend_name() const override { return "null"; }
    bool capture(image&) override { return false; }

protected:
    void draw(const frame_packet&) override {}

private:
    ivec2 m_screen;
};

}  // namespace

std::unique_ptr<renderer> make_null_renderer(ivec2 screen) {
    return std::make_unique<null_renderer>(glm::max(screen, ivec2(1)));
}

}  // namespace platform
