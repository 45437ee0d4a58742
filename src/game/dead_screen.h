#pragma once
// The death screen on the HUD ("game/dead_screen"): its child "splash"
// covers the view while the screen's animation "dead" plays. The animation
// (data/animations/dead_screen.json) drives the splash's fade and fires
// "Respawn" once the view is covered and "SetDeactivate" at its end. A
// missing clip respawns at once rather than leaving the player dead.
// Main thread only.

#include <functional>
#include <string_view>

#include "platform/animation.h"
#include "platform/scene.h"

// The covering image: its alpha and the alpha of its words, animated.
class dead_splash final : public platform::component, public platform::animatable {
public:
    float alpha = 0.0f;
    float text_alpha = 0.0f;
    void set_animated_float(std::string_view channel, float value) override;
};

class dead_screen final : public platform::component, public platform::animation_event_listener {
public:
    // The controller's RespawmPlayerOnStation.
    std::function<void()> on_respawn;

    // Shows "splash" and plays "dead"; a second call while it plays does nothing.
    void Dead();
    void Respawn();
    void SetDeactivate();
    // The splash is up (from Dead until SetDeactivate).
    bool shown() const;
    const dead_splash* splash() const;

    void on_animation_event(std::string_view name) override;
};
