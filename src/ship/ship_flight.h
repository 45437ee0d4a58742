#pragma once
// The ship's flight as a plain model: the state machine, the per-step
// smoothing of turning and throttle, the speed near planets, levelling in an
// atmosphere, sliding along the terrain, knock-back after a contact, and the
// scripted take-off, landing and docking paths. It moves a pose of its own
// (`body`); the spaceship component copies that pose to and from the rigid
// body around every physics step. What it needs of the world comes in
// through flight_planet and flight_world, so tests fly it over a fake body.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "save/save_enums.h"

struct flight_pose {
    platform::vec3 position{0.0f};
    platform::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    platform::vec3 forward() const { return rotation * platform::k_forward; }
    platform::vec3 up() const { return rotation * platform::k_up; }
    platform::vec3 right() const { return rotation * platform::k_right; }
};

struct surface_hit {
    platform::vec3 point{0.0f};
    platform::vec3 normal{0.0f, 1.0f, 0.0f};
};

// The planet whose region the ship is in.
class flight_planet {
public:
    virtual ~flight_planet() = default;
    virtual platform::vec3 center() const = 0;
    // The ship's depth in the region: 0 at the surface, 1 at its edge.
    virtual float planet_dist(const platform::vec3& ship) const = 0;
    // The surface point along a direction from the centre, with its normal;
    // with the water filter a sea's surface counts as the surface.
    virtual surface_hit surface(const platform::vec3& dir, bool water_filter) const = 0;
    // The sea's radius from the centre; 0 without water.
    virtual float water_level() const = 0;
};

// Rays the landing casts (against the ground, never the ship itself).
class flight_world {
public:
    virtual ~flight_world() = default;
    virtual std::optional<surface_hit> ray(const platform::vec3& origin, const platform::vec3& dir,
                                           float length) = 0;
};

// What a step or a call changed, for sounds, effects and the controller.
enum flight_event : std::uint32_t {
    flight_none = 0,
    flight_landed = 1u << 0,         // IsLanding: a landing path finished
    flight_took_off = 1u << 1,       // IsStartFly: a take-off path finished
    flight_knocked = 1u << 2,        // a contact knocked the ship back
    flight_recovered = 1u << 3,      // the knock-back is over
    flight_station_freed = 1u << 4,  // a station take-off ended: free the lane
};

class ship_flight {
public:
    // --- settings (per ship template) ---------------------------------------
    float rotation_acel = 2.0f;
    float rotation_speed = 5.0f;  // degrees per second at full input
    float move_aceleration = 0.1f;
    float in_space_speed = 300.0f;
    float in_planet_speed = 120.0f;
    float fast_move_speed = 1000.0f;
    float landing_max_dist = 10.0f;
    float landing_move_speed = 5.0f;  // path segments per second
    float landing_rot_speed = 5.0f;   // reserved
    float collision_time = 1.0f;

    // --- state ----------------------------------------------------------------
    ShipState state = ShipState::stay;
    flight_pose body;  // the rigid body's pose
    platform::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    platform::vec3 rotation_input{0.0f};
    platform::vec3 planet_rotation{0.0f};
    platform::vec3 final_rotation_input{0.0f};
    platform::vec3 rot_cur{0.0f};
    float move_input = 0.0f;
    float move_cur_speed = 0.0f;
    platform::vec3 velosity{0.0f};
    std::vector<flight_pose> landing_up_poses;
    int cur_landing_pos = 0;
    float landing_time = 0.0f;
    flight_pose cur_start;  // cur_start_pos, cur_start_rot
    platform::vec3 landing_norm{0.0f, 0.0f, 1.0f};
    bool near_orbit = false;
    float collision_dist = 1.0f;  // the ship's largest side
    float collision_timer = 0.0f;
    bool path_at_station = false;  // the path being followed is a station lane
    // Fast move: where to head (refreshed by the ship each step, as the
    // floating origin moves it), and turning toward it while still in `fly`.
    std::optional<platform::vec3> fast_move_target;
    bool start_fast_move = false;

    // Sets up in `s`: only `stay` stays; anything else flies.
    std::uint32_t Init(ShipState s);
    void SetRotation(const platform::quat& q);
    void GasInput(float f);
    void RotationInput(float s);
    // Take-off from `stay`: straight up landing_max_dist, or along a
    // station lane (given in flight order, flown in reverse). False when the
    // ship is not standing or a station gave no lane.
    bool StartToFly(const std::vector<flight_pose>* station_lane);
    // Landing on the ground below, from `fly` (any state with force). False
    // when no ground is within landing_max_dist or a sea covers it.
    bool StartLanding(bool force, flight_world& world, const flight_planet* planet);
    // Follows `poses` to a standstill (a station lane, or a landing).
    void GoToLanding(std::vector<flight_pose> poses, bool at_station);
    // A contact in flight: knock-back starts; returns the impulse to give
    // the body (none when the ship was not flying freely).
    std::optional<platform::vec3> Contact(const platform::vec3& normal);
    // Puts the ship at rest at the origin (warp).
    void ResetPosiion();
    // The floating origin moved the world (the ship with it) by `delta`:
    // the path under way and its start move along, or the next step would
    // pull the ship back toward where the path was.
    void OriginShifted(const platform::vec3& delta);
    // The countdown turns the ship toward `target`; cancel drops it and
    // returns to `fly`.
    void GetReadyForFastMove(std::optional<platform::vec3> target, bool cancel);
    // Full speed ahead at fast_move_speed; the throttle has no say meanwhile.
    void StartFastMove();
    void StopFastMove();
    bool IsFastMove() const { return state == ShipState::fast_move; }

    // One physics step.
    std::uint32_t Step(float dt, const flight_planet* planet);

    bool kinematic() const;
    // The engine's pitch for the frame: 0.5 .. 1 with throttle and turning.
    float EnginePitch() const;
    // The levelling command: 0 when level, rolling back toward level otherwise.
    static float Levelling(const flight_pose& ship, const platform::vec3& planet_center);
    // Full-throttle speed at a depth in a planet's region (none: in space).
    float SpeedAt(std::optional<float> planet_dist) const;
    // How far the landing ray reaches and how high the take-off rises: the
    // setting, but for a ship bigger than it measured from the hover height
    // the terrain slide keeps (collision_dist), or a big ship could never
    // find the ground again, and would jump up when its flight begins.
    float landing_reach() const;
    float take_off_height() const;

private:
    void fly_step(float dt, const flight_planet* planet);
    void fast_move_step(float dt);
    void turn_to_target(float dt);
    std::uint32_t path_step(float dt);
};
