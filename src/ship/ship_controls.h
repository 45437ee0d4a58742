#pragma once
// The flight controls: a rotation stick on the left, two roll buttons and a
// throttle slider on the right, the shoot button with the selected gun's
// icon beside it (tapping the icon cycles the guns), and the panel of
// take-off, land, step out, scan and star-map buttons. F held fires too. On desktop W/S move the throttle,
// the arrow keys steer (a mouse drag on the stick too, as a finger), Q/E roll; on a gamepad the left stick
// steers, the triggers throttle, the shoulders roll. Any of them at once, one finger each; scripts drive it
// like a player would.
//
// A component on the HUD's "ship_controls": active only while the player
// sits in the ship. The controller gives it its handlers and reads the
// steering for the ship; the panel is drawn by DrawPanel inside a UI frame.
// Main thread only.

#include <functional>
#include <optional>
#include <string_view>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/touch_widgets.h"

namespace platform {
class texture2d;
}

struct ship_panel_labels {
    std::string_view take_off, landing, leave, scan, space_map, fast_move, stop_fast_move, shoot;
};

// The selected gun's icon: a cell of the item icon atlas.
struct weapon_icon {
    const platform::texture2d* atlas = nullptr;
    platform::vec2 uv0{0.0f}, uv1{1.0f};
};

class ship_controls final : public platform::component {
public:
    platform::input_state* input = nullptr;  // none: the engine's
    float key_throttle_speed = 0.5f;         // slider travel per second on W/S

    // What the panel shows (the controller's ShipStartFly / ShipIsLanding / regions).
    bool start_shown = true;
    bool landing_shown = false;
    bool out_interactable = true;
    bool scan_shown = true;
    bool space_map_interactable = true;
    float scan_fill = 0.0f;        // 0..1 while a scan runs
    bool fast_move_shown = false;  // in open space
    bool stop_fast_move_shown = false;
    // The fast-move countdown: a ring filling over the seconds, the number inside.
    bool countdown_shown = false;
    float countdown_fill = 0.0f;
    int countdown_number = 0;
    // The fast move's streak: lines rushing out from the screen's middle,
    // their length with the speed (0..1).
    float streak = 0.0f;
    // The shoot button and the gun's icon, while a gun is mounted in flight.
    bool shoot_shown = false;
    // Pixels from the top the controller's screen buttons take (a row along
    // the top): the throttle and the shoot button beside it keep below them.
    float top_clear = 0.0f;
    // Where the last drawn panel of buttons began, pixels from the top, and
    // where it ended on the right.
    float panel_top = 0.0f, panel_right = 0.0f;
    std::optional<weapon_icon> weapon;

    platform::joystick rot_stick;
    platform::hold_button roll_left, roll_right;
    platform::rect throttle_region;

    // Handlers: OnGasChange, RotateShipFingerDown/Up, StartFly,
    // ShipStartLanding, OutFromShipButton, the scanner's press and release,
    // OpenSpaceMap.
    std::function<void(float)> on_gas_change;
    std::function<void(int)> on_roll_down;
    std::function<void()> on_roll_up;
    std::function<void()> on_start, on_landing, on_out, on_scan_down, on_scan_up, on_space_map;
    std::function<void()> on_fast_move, on_stop_fast_move;
    // ShipShootButtonPress (down, and up: also when the button goes away
    // while held) and ShipWeaponChange.
    std::function<void(bool)> on_shoot;
    std::function<void()> on_weapon_change;
    bool shooting() const { return m_shoot_held; }

    float throttle() const { return m_throttle; }
    // Moves the slider (ShipSpeedReset puts it at 0) and tells the ship.
    void SetThrottle(float t);
    // The steering for this frame: the stick and the arrow keys, x yaw, y pitch.
    platform::vec2 Steering() const { return m_steer; }

    void Layout(platform::vec2 screen);
    void on_update(float dt) override;
    void on_disable() override;
    void DrawPanel(const ship_panel_labels& labels);

private:
    platform::input_state& in() const;
    void draw_widgets() const;
    void draw_countdown() const;
    void draw_streak() const;
    void draw_shoot(std::string_view label);
    void set_shoot(bool held);
    float m_streak_phase = 0.0f;
    platform::finger_capture m_throttle_finger;
    float m_throttle = 0.0f;
    int m_roll = 0;
    bool m_scan_held = false;
    bool m_shoot_held = false;   // by the button or the key
    bool m_button_held = false;  // by a finger on the button
    bool m_key_held = false;
    bool m_shoot_pulse = false;  // a tap or scripted press: one frame held
    platform::vec2 m_steer{0.0f};
    platform::vec2 m_laid_out{0.0f};
    float m_laid_out_top = 0.0f;
};
