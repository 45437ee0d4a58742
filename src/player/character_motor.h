#pragma once
// The walking controller of the player character: a capsule on a dynamic
// rigid body, moved by setting its velocity each physics step.
//
// Gravity is radial: it pulls toward `gravity_center` (the planet's centre),
// and the body's up axis is turned to point away from it every step, so the
// character stands upright anywhere on a sphere. The heading about that up
// axis is the caller's (the camera yaw), the motor only tilts.
//
// Per step: the grounded test (a ray down the capsule's axis), the walking
// velocity on the ground plane reached with `acceleration` (momentum: speed
// carries over between steps and is lost only as fast as the acceleration
// allows; in the air with `air_control` of it), slopes steeper than
// `slope_limit` give no footing and the character slides off, and a jump on
// a fresh press of `jump` while grounded (or within `jump_buffer` seconds of
// touching ground again).
//
// A negative gravity lifts (swimming). Needs a rigid_body and a
// capsule_collider on the same object; the body's rotation is frozen and
// set by the motor. Main thread only.

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

class character_motor final : public platform::component {
public:
    // Settings.
    float move_speed = 4.0f;     // m/s at full input
    float gravity = 9.81f;       // m/s^2 toward gravity_center; negative lifts
    float acceleration = 30.0f;  // m/s^2 toward the wanted walking velocity
    float air_control = 0.3f;    // share of the acceleration in the air
    float jump_speed = 5.5f;     // m/s along up at take-off
    float slope_limit = 50.0f;   // degrees; steeper ground gives no footing
    float ground_probe = 0.2f;   // metres below the capsule's feet that still count
    float jump_buffer = 0.2f;    // seconds a press waits for ground
    float vertical_drag = 0.0f;  // share of the speed along up lost per second (water)
    platform::layer_mask ground_mask = platform::k_all_layers;

    // Input, set by the character each frame: the wanted walking direction
    // in world space (length 0..1 scales the speed) and the jump button.
    platform::vec3 move_direction{0.0f};
    bool jump = false;

    // Where gravity pulls: the source object's position when one is set
    // (it may move: the floating origin shifts planets), else
    // gravity_center when has_gravity_center, else along -Y of the world.
    platform::weak<platform::object> gravity_source;
    bool has_gravity_center = false;
    platform::vec3 gravity_center{0.0f};

    // State after the last step.
    bool grounded() const { return m_grounded; }
    const platform::vec3& ground_normal() const { return m_ground_normal; }
    platform::vec3 up() const;  // away from the gravity centre at the current position
    // The body's velocity; setting it (zero: the swimmer hangs still) is the
    // package's "momentum".
    platform::vec3 momentum() const;
    void set_momentum(const platform::vec3& v);
    int jumps() const { return m_jumps; }

    void on_create() override;
    void on_fixed(float dt) override;

    // One step of the rules without the physics world's stepping: the
    // velocity the body should get. Public for tests and the benchmark.
    platform::vec3 solve_velocity(const platform::vec3& velocity, const platform::vec3& up, float dt);
    void probe_ground(const platform::vec3& up);

private:
    platform::weak<platform::rigid_body> m_body;
    platform::weak<platform::capsule_collider> m_capsule;
    bool m_grounded = false;
    platform::vec3 m_ground_normal{0.0f, 1.0f, 0.0f};
    bool m_jump_was_down = false;
    float m_jump_request = -1.0f;  // seconds left of a buffered press; < 0: none
    float m_since_jump = 1.0f;
    int m_jumps = 0;
};
