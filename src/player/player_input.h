#pragma once
// The input sources of the character: `mobile_input` for movement, jump and
// run, `camera_mobile_input` for looking around. The on-screen controls
// (player_controls.h) write into them every frame; the character reads
// them. Both live on the character, so they go with it.

#include "platform/math.h"
#include "platform/scene.h"

class character;

class mobile_input final : public platform::component {
public:
    // Written by the controls each frame.
    bool has_joystick = false;
    platform::vec2 stick{0.0f};  // the movement joystick's axes, y forward
    bool is_jump = false;
    bool run = false;
    // The last horizontal and vertical input handed out.
    platform::vec2 input_vector{0.0f};

    platform::weak<character> owner_character;

    float GetHorizontal();
    // Running always moves forward.
    float GetVertical();
    bool GetJump() const { return is_jump; }
    // The run button: remembers the state and tells the character.
    void Run(bool b);
};

class camera_mobile_input final : public platform::component {
public:
    bool has_look = false;
    platform::vec2 delta_axies{0.0f};  // the look area's motion this frame, y up

    float GetHorizontal() const { return has_look ? delta_axies.x : 0.0f; }
    float GetVertical() const { return has_look ? -delta_axies.y : 0.0f; }
};
