#pragma once
// The start screen shown until the game controller takes over: the title,
// the Start button (panel path "start/start_game") and a turning lit sphere.

#include <functional>

namespace platform {
class engine;
}

namespace app {

class start_screen {
public:
    // Builds the backdrop in the engine's scene.
    explicit start_screen(platform::engine& e);
    // Draws the screen; call inside the UI frame. `on_start` runs on a click.
    void draw(const std::function<void()>& on_start);

private:
    platform::engine& m_engine;
};

}  // namespace app
