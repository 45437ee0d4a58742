#pragma once
// The player character on foot: walking, running, jumping and swimming on a
// planet, the suit's oxygen and running energy, the cover ray, falling back
// onto the terrain, aiming the tool, and the damage the suit lets through.
//
// Built by make_character (character_template.h) with its children:
//   "model"            turned toward the movement or the camera (turn_toward_velocity)
//     "body"           the astronaut, pitched while swimming; animator, pose
//       ... "hand"     weapon_pos: where the tool sits
//   "camera_yaw"/"camera_pitch"/"camera_target"   the orbit the camera rig follows
//   "camera_yaw"/"camera_pitch"/"scaner"          interactable_scaner along the view
//   "up_ray"           origin of the cover ray, forward axis up
// The character owns nothing outside its object: the tool is a child of the
// hand, routines end with the component. What it is handed below must
// outlive it. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "save/planet_enums.h"
#include "save/save_enums.h"
#include "services/save_service.h"
#include "services/sound_service.h"

class character_events;
class inventory;
class planet_ground;
class character_motor;
class mobile_input;
class camera_mobile_input;
class camera_mover;
class tool;
class turn_toward_velocity;
class look_at_head;
class interactable_scaner;
struct Item;

enum class CharacterState : std::int32_t { crafting = 0, building = 1 };

// The player's layer: the tool's beam, the scanners and the camera boom
// look through it.
inline constexpr int k_layer_player = 12;
inline constexpr platform::layer_mask k_not_player = ~platform::layer_bit(k_layer_player);

class character final : public platform::component {
public:
    CharacterState state = CharacterState::crafting;
    platform::weak<tool> cur_tool;
    platform::weak<camera_mover> cam;
    platform::weak<planet_ground> cur_planet;
    float water_level = 0.0f;
    float dist_to_planet = 0.0f;
    bool in_water = false;
    float normal_gravity = 0.0f, normal_speed = 0.0f;  // the motor's, read at creation
    float run_speed = 8.0f;
    float water_speed = 3.0f;  // reserved
    float swim_rot_speed = 5.0f;
    float water_gravity = 5.0f;
    float water_up_dir = 0.0f;
    float up_ray_length = 20.0f;
    bool in_cover = false;
    bool is_runing = false;
    float oxygen = 100.0f;
    float oxygen_in_second = 0.2f;
    float oxygen_timer = 0.0f, run_timer = 0.0f;
    bool fall_on_ground = false;
    int cur_protection_energy = 0, cur_health = 0;
    // Orbit limits of the camera, degrees below and above the horizon.
    float min_pitch = -60.0f, max_pitch = 70.0f;
    float look_speed = 0.25f;  // degrees per pixel of look input
    float camera_distance = 4.2f;
    static constexpr float k_wide_shoulder_offset = 0.95f;  // on a screen wider than tall
    float shoulder_offset = k_wide_shoulder_offset;         // to the right of the head, metres
    float camera_height = 0.3f;                             // above the head
    // The camera boom: the sweep's radius (about the near plane's corners),
    // its shortest length and how fast it eases back out (per second).
    static constexpr float k_camera_radius = 0.3f;
    static constexpr float k_min_boom = 0.35f;
    static constexpr float k_boom_ease = 4.0f;

    // Not owned. Without `saves` no damage is taken; without `inv` the suit
    // has no modules.
    save_service* saves = nullptr;  // the health lives in the save
    inventory* inv = nullptr;       // the suit modules
    sound_service* sounds = nullptr;
    character_events* events = nullptr;

    void SetState(CharacterState s) { state = s; }
    void SetCurPlanet(planet_ground* p);
    planet_ground* GetCurPlanet() const;
    void SetWaterLevel(float w) { water_level = w; }
    bool GetUnderwater() const { return in_water; }
    void SetRun(bool b);
    // Makes the tool from its template under the hand and gives it the techs.
    void SetCurTool(std::string_view tool_template, const std::vector<std::shared_ptr<Item>>& techs);
    void Shoot(bool b);
    bool CheckWalkOnWater() const;
    bool SwimOnWater() const;

    // Damage (c per hit) from an atmosphere, or from suffocation with `none`.
    void AddDamage(float c, AtmosphereType atm);
    void AddDamageToHealth(float f);
    void Dead();

    // Parts found at creation.
    character_motor* motor() const { return m_motor.get(); }
    mobile_input* input() const { return m_input.get(); }
    camera_mobile_input* camera_input() const { return m_camera_input.get(); }
    interactable_scaner* scaner() const { return m_scaner.get(); }
    platform::object* camera_target() const { return m_camera_target.get(); }
    platform::object* model() const { return m_model.get(); }
    platform::rigid_body* body() const { return m_body.get(); }
    bool aiming() const { return m_aiming; }
    float yaw() const { return m_yaw; }
    float pitch() const { return m_pitch; }
    // Turns the view by degrees (look input does this each frame); `dt` eases
    // the camera boom back out after something pulled it in.
    void Look(float yaw_degrees, float pitch_degrees, float dt = 0.0f);
    // The boom's length now (at most the full offset's).
    float boom() const { return m_boom; }

    void on_create() override;
    void on_update(float dt) override;
    void on_fixed(float dt) override;
    void on_destroy() override;

    // The frame's parts, in the order on_update runs them; public for tests.
    void WaterCheck();
    void Swimming(float dt);
    void RunTimer(float dt);
    void OxygenTimer(float dt);
    void CoverRay();
    void UndergroundCheck();

private:
    platform::routine fall_back(platform::vec3 dir);
    void steer(float dt);
    void place_camera_target(float dt = 0.0f);
    platform::weak<character_motor> m_motor;
    platform::weak<mobile_input> m_input;
    platform::weak<camera_mobile_input> m_camera_input;
    platform::weak<platform::rigid_body> m_body;
    platform::weak<interactable_scaner> m_scaner;
    platform::weak<turn_toward_velocity> m_turn;
    platform::weak<look_at_head> m_look_at;
    platform::weak<platform::object> m_model, m_body_model, m_hand, m_up_ray;
    platform::weak<platform::object> m_camera_yaw, m_camera_pitch, m_camera_target;
    platform::routine_handle m_fall_routine;
    bool m_aiming = false;
    float m_yaw = 0.0f, m_pitch = 10.0f;
    float m_boom = 0.0f;  // 0 until first placed
};

// Turns the visible model toward its velocity on the character's ground
// plane, or, while aiming, toward the camera's forward direction.
class turn_toward_velocity final : public platform::component {
public:
    float turn_speed = 10.0f;
    float min_speed = 0.3f;                       // slower than this keeps the heading
    platform::weak<platform::object> aim_camera;  // set while aiming

    void SetAim(platform::object* camera) { aim_camera = camera; }
    // Velocity of the character in world space; fed each frame.
    platform::vec3 velocity{0.0f};
    void on_update(float dt) override;
};

// Turns the head toward a target while one is set, within a cone.
class look_at_head final : public platform::component {
public:
    platform::weak<platform::object> target;
    float max_angle = 70.0f;
    float speed = 8.0f;
    void on_update(float dt) override;
};
