#pragma once
// The backdrop of the start screen: a planet turning slowly in a starry sky.
// The controller draws the start panel over it and switches the backdrop
// ("start_backdrop") off when the game's world is shown.

namespace platform {
class engine;
}

namespace app {

// Builds the backdrop in the engine's scene.
void build_start_backdrop(platform::engine& e);

}  // namespace app
