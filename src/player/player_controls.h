#pragma once
// The on-foot controls: a floating movement stick on the left, a look area
// on the right and hold buttons for jump, run, shoot, interact and scan, any
// of them at once with one finger each. On desktop WASD moves, the arrow
// keys or a mouse drag on the look area turn the view, Shift runs, Space
// jumps, F shoots, E interacts and Q scans. A gamepad walks with the left
// stick, looks with the right, fires with the right trigger (or shoulder),
// jumps with A, runs with the left stick's click (or left shoulder),
// interacts with X and scans with Y. Everything reads `input`, so
// scripts drive it like a player would (`hold W 2`, `touch 1 down ...`).
//
// A component on the HUD (under "player_controls"); it writes into the
// character's input sources handed to it by SetController and holds them
// weakly. Update it before the character (create it first). Drawing happens
// only inside a UI frame. Main thread only.

#include <functional>

#include "platform/input.h"
#include "platform/scene.h"
#include "platform/touch_widgets.h"

class mobile_input;
class camera_mobile_input;

// A panel that receives the character's movement input.
class IPlayer_control {
public:
    virtual ~IPlayer_control() = default;
    virtual void SetController(mobile_input& input) = 0;
};

class player_controls final : public platform::component, public IPlayer_control {
public:
    platform::input_state* input = nullptr;  // none: the engine's
    float sensetivity = 1.0f;                // look area, set from the settings
    float key_look_speed = 480.0f;           // look pixels per second from the arrow keys
    bool interact_shown = false;             // there is something to use in front
    bool scan_ready = true;                  // the scan button is not reloading
    float scan_reload = 0.0f;                // 0..1 while reloading
    // A modal screen is up: every widget lets go, nothing reads touches or
    // keys, nothing is drawn (the controller sets it each UI frame).
    bool suspended = false;
    // Pixels from the top that the HUD's screen buttons take; Scan goes below.
    float top_clear = 0.0f;

    platform::joystick stick;
    platform::look_pad look;
    platform::hold_button jump, run, shoot, interact, scan;

    // Handlers: the controller's PlayerShoot/PlayerShootEnd, interact, scan.
    std::function<void(bool)> on_shoot;
    std::function<void()> on_interact;
    std::function<void()> on_scan;

    void SetController(mobile_input& in) override;
    void SetCameraInput(camera_mobile_input& in);
    // Places the widgets for a screen of this size (pixels).
    void Layout(platform::vec2 screen);

    void on_update(float dt) override;
    void on_disable() override;

private:
    platform::input_state& in() const;
    void draw_widgets() const;
    platform::weak<mobile_input> m_mobile;
    platform::weak<camera_mobile_input> m_camera;
    bool m_running = false, m_shooting = false;
    bool m_suspended_now = false;
    platform::vec2 m_laid_out{0.0f};
    float m_laid_out_top = 0.0f;
};
