/*
 * Moves the ship's pose one step at a time, with behaviour chosen by a state machine. Input calls
 * only store throttle and steering, transition calls set up a path or a new state, and Step then
 * advances whichever state is current and returns what finished as event bits. Free flight
 * integrates its own copy of the heading in rotation and writes it over body.rotation, so whatever
 * turns the body by other means has to copy the result back before fly resumes. Take-off and
 * landing share a single waypoint follower and its progress fields.
 */
#include "ship/ship_flight.h"

#include <algorithm>
#include <cmath>

using platform::quat;
using platform::vec3;

namespace {

// Segments end at 1; ten steps of 0.1 may sum to a hair below it.
constexpr float k_segment_end = 1.0f - 1e-5f;

}  // namespace

// Reports the same event a finished path would, though no path is flown. The heading is taken from
// body, so the pose must be set before this call.
std::uint32_t ship_flight::Init(ShipState s) {
    rotation = body.rotation;
    if (s == ShipState::stay) {
        state = ShipState::stay;
        return flight_landed;
    }
    state = ShipState::fly;
    return flight_took_off;
}

void ship_flight::SetRotation(const quat& q) {
    rotation = q;
    body.rotation = q;
}

void ship_flight::GasInput(float f) {
    // StartFastMove pins the throttle at 1 and fast_move_step reads the same field, so a slider
    // change must not reach it here.
    if (state == ShipState::fast_move) return;
    move_input = std::clamp(f, 0.0f, 1.0f);
}

void ship_flight::RotationInput(float s) {
    rotation_input.z = std::clamp(s, -1.0f, 1.0f);
}

// The reach is twice the take-off height once the ship's size decides both: with collision_dist 20
// it is 50 against a rise of 25. With collision_dist 1 the setting of 10 wins in both.
float ship_flight::landing_reach() const {
    return std::max(landing_max_dist, collision_dist * 2.5f);
}

float ship_flight::take_off_height() const {
    return std::max(landing_max_dist, collision_dist * 1.25f);
}

bool ship_flight::StartToFly(const std::vector<flight_pose>* station_lane) {
    if (state != ShipState::stay) return false;
    std::vector<flight_pose> path;
    if (station_lane) {
        if (station_lane->empty()) return false;
        // The lane is listed in the order a landing flies it, so a take-off begins at its last
        // pose and leaves through its first.
        path.assign(station_lane->rbegin(), station_lane->rend());
    } else {
        path.push_back({body.position + body.up() * take_off_height(), body.rotation});
    }
    path_at_station = station_lane != nullptr;
    state = ShipState::start;
    cur_landing_pos = 0;
    landing_time = 0.0f;
    landing_up_poses = std::move(path);
    cur_start = body;
    return true;
}

bool ship_flight::StartLanding(bool force, flight_world& world, const flight_planet* planet) {
    if (state != ShipState::fly && !force) return false;
    const auto hit = world.ray(body.position, -body.up(), landing_reach());
    if (!hit) return false;
    // The ray can hit the sea bed, so a hit nearer the centre than the sea's radius counts as
    // under water.
    if (planet && planet->water_level() > 0.0f &&
        glm::length(hit->point - planet->center()) < planet->water_level())
        return false;
    flight_pose t2;
    t2.position = hit->point;
    // Keeps the ship's heading but lays it flat on the slope. With the nose along the normal the
    // projection vanishes and cannot be normalized, hence the fallback to the raw forward.
    vec3 fwd = platform::project_on_plane(body.forward(), hit->normal);
    if (glm::length(fwd) < platform::k_normalize_epsilon) fwd = body.forward();
    t2.rotation = platform::look_rotation(glm::normalize(fwd), hit->normal);
    // The first waypoint is the current pose, so the ship holds still for one segment and descends
    // during the second.
    GoToLanding({body, t2}, false);
    return true;
}

void ship_flight::GoToLanding(std::vector<flight_pose> poses, bool at_station) {
    cur_landing_pos = 0;
    landing_time = 0.0f;
    landing_up_poses = std::move(poses);
    cur_start = body;
    path_at_station = at_station;
    state = ShipState::landing;
}

std::optional<vec3> ship_flight::Contact(const vec3& normal) {
    // Further contacts during a knock-back are ignored, so they neither restart the timer nor add
    // another impulse.
    if (state != ShipState::fly) return std::nullopt;
    state = ShipState::collision;
    collision_timer = 0.0f;
    move_input = move_cur_speed = 0.0f;
    velosity = vec3(0.0f);
    return normal * 10.0f;
}

void ship_flight::ResetPosiion() {
    near_orbit = false;
    body = flight_pose{};
    rotation = platform::identity_rotation();
    rot_cur = vec3(0.0f);
    velosity = vec3(0.0f);
    // At rest means the engine's smoothed speed too, or the ship would
    // coast on from the origin at the speed it left with.
    move_cur_speed = 0.0f;
}

void ship_flight::OriginShifted(const vec3& delta) {
    body.position += delta;
    cur_start.position += delta;
    for (flight_pose& p : landing_up_poses) p.position += delta;
}

void ship_flight::GetReadyForFastMove(std::optional<vec3> target, bool cancel) {
    if (cancel) {
        fast_move_target.reset();
        start_fast_move = false;
        state = ShipState::fly;
        return;
    }
    fast_move_target = target;
    start_fast_move = target.has_value();
}

void ship_flight::StartFastMove() {
    state = ShipState::fast_move;
    start_fast_move = false;
    move_input = 1.0f;
}

void ship_flight::StopFastMove() {
    fast_move_target.reset();
    start_fast_move = false;
    move_input = 0.0f;
    state = ShipState::fly;
    rotation = body.rotation;
}

void ship_flight::turn_to_target(float dt) {
    if (!fast_move_target) return;
    const vec3 to = *fast_move_target - body.position;
    if (glm::length(to) < platform::k_normalize_epsilon) return;
    const quat want = platform::look_rotation(glm::normalize(to), body.up());
    // Closes a fraction of the remaining angle each step, 4% at rotation_acel 2 and dt 0.02, so
    // the turn slows as it nears the target. The clamp keeps a long step from overshooting.
    rotation = platform::slerp(body.rotation, want, std::clamp(rotation_acel * dt, 0.0f, 1.0f));
    body.rotation = rotation;
}

void ship_flight::fast_move_step(float dt) {
    move_cur_speed += (move_input - move_cur_speed) * std::clamp(move_aceleration * dt, 0.0f, 1.0f);
    velosity = body.forward() * fast_move_speed * move_cur_speed * dt;
    body.position += velosity;
    turn_to_target(dt);
}

bool ship_flight::kinematic() const {
    return state == ShipState::stay || state == ShipState::landing || state == ShipState::start;
}

float ship_flight::EnginePitch() const {
    return 0.5f + 0.5f * std::clamp(move_input + glm::length(rotation_input), 0.0f, 1.0f);
}

// The cross product points opposite the ship's right when it is level, giving an angle of 180 or
// -180, t of 1 or -1, and a result of 0 either way. Rolled 90 degrees off, t is 0.5 in size and
// the command is 1 in size, as strong as full roll input; upside down it reaches -2.
float ship_flight::Levelling(const flight_pose& ship, const vec3& planet_center) {
    const vec3 d = platform::normalized(planet_center - ship.position);
    const vec3 c = glm::cross(d, ship.forward());
    // Nose straight at the centre: no roll is "level", so none is asked for.
    if (glm::length(c) < 1e-4f) return 0.0f;
    const float t = platform::signed_angle(ship.right(), c, ship.forward()) / 180.0f;
    const float s = t < 0.0f ? -1.0f : 1.0f;
    return -2.0f * (s - t);
}

// Blends linearly with depth and clamps beyond the region's edge: at depth 0.5 the default speeds
// give 120 + 180 * 0.5 = 210.
float ship_flight::SpeedAt(std::optional<float> planet_dist) const {
    if (!planet_dist) return in_space_speed;
    return in_planet_speed + (in_space_speed - in_planet_speed) * std::clamp(*planet_dist, 0.0f, 1.0f);
}

std::uint32_t ship_flight::Step(float dt, const flight_planet* planet) {
    std::uint32_t events = flight_none;
    if (state == ShipState::collision) {
        collision_timer += dt;
        // The small tolerance absorbs rounding in the summed steps, which could otherwise cost one
        // extra step of knock-back.
        if (collision_timer < collision_time - 1e-5f) return events;
        collision_timer = 0.0f;
        // The body may have been turned during the knock-back; without this copy fly_step would
        // snap it to the old heading. Flight then resumes within this same step.
        rotation = body.rotation;
        state = ShipState::fly;
        events |= flight_recovered;
    }
    if (state == ShipState::fly) {
        fly_step(dt, planet);
        // Runs after fly_step so that the turn toward the target builds on this step's steering
        // and position.
        if (start_fast_move) turn_to_target(dt);
    } else if (state == ShipState::fast_move) {
        fast_move_step(dt);
    } else if (state == ShipState::landing || state == ShipState::start) {
        events |= path_step(dt);
    }
    return events;
}

void ship_flight::fly_step(float dt, const flight_planet* planet) {
    planet_rotation.z = 0.0f;
    // Levelling acts only while the player gives no roll, so the two never fight over the z axis.
    if (planet && rotation_input.z == 0.0f) planet_rotation.z = Levelling(body, planet->center());
    final_rotation_input = rotation_input + planet_rotation;
    const float k = std::clamp(rotation_acel * dt, 0.0f, 1.0f);
    rot_cur += (final_rotation_input - rot_cur) * k;
    // Multiplying on the right applies the turn about the ship's own axes rather than the world's.
    rotation = platform::normalized(rotation * platform::euler(rot_cur * rotation_speed * dt));
    body.rotation = rotation;

    move_cur_speed += (move_input - move_cur_speed) * std::clamp(move_aceleration * dt, 0.0f, 1.0f);
    std::optional<float> depth;
    if (planet) depth = planet->planet_dist(body.position);
    // velosity is the distance covered in this step, not a rate, because dt is already in it; the
    // terrain push below can therefore be added to it directly.
    velosity = body.forward() * SpeedAt(depth) * move_cur_speed * dt;

    if (planet) {
        // Measured radially where the step would end: a ship below the
        // surface is pushed back out, and a fast one cannot step through.
        const vec3 c = planet->center();
        const vec3 next = body.position + velosity;
        const vec3 up = platform::normalized(next - c);
        if (glm::length(up) > 0.0f) {
            const surface_hit hit = planet->surface(up, true);
            const float height = glm::length(next - c) - glm::length(hit.point - c);
            // Pushes out by the missing clearance: at height 0.4 with collision_dist 1 the step
            // gains 0.6 along the normal, while its motion along the surface is kept.
            if (height < collision_dist) velosity += hit.normal * (collision_dist - height);
        }
    }
    body.position += velosity;
}

std::uint32_t ship_flight::path_step(float dt) {
    const bool take_off = state == ShipState::start;
    const int n = static_cast<int>(landing_up_poses.size());
    // An empty path skips straight to the finish, so it completes on its first step.
    if (cur_landing_pos < n) {
        const flight_pose& wp = landing_up_poses[static_cast<size_t>(cur_landing_pos)];
        const bool last = cur_landing_pos == n - 1;
        if (!path_at_station) {
            landing_norm = body.forward();
            if (!take_off && last) landing_norm = wp.forward();
        } else {
            if (cur_landing_pos == 0) {
                // Lane poses face the landing direction, so a take-off along the reversed lane
                // looks the opposite way.
                landing_norm = take_off ? -wp.forward() : wp.forward();
            } else {
                const vec3 d =
                    wp.position - landing_up_poses[static_cast<size_t>(cur_landing_pos - 1)].position;
                // Waypoints that coincide give no direction, so the previous heading stays.
                if (glm::length(d) > platform::k_normalize_epsilon) landing_norm = glm::normalize(d);
            }
            if (last) landing_norm = take_off ? -wp.forward() : wp.forward();
        }
        // Progress is a fraction of the segment, so each one takes the same time whatever its
        // length: at speed 5 and dt 0.02 it grows by 0.1, ten steps in all.
        landing_time += landing_move_speed * dt;
        const float t = std::clamp(landing_time, 0.0f, 1.0f);
        body.position = platform::lerp(cur_start.position, wp.position, t);
        body.rotation =
            platform::slerp(cur_start.rotation, platform::look_rotation(landing_norm, wp.up()), t);
        if (landing_time < k_segment_end) return flight_none;
        ++cur_landing_pos;
        landing_time = 0.0f;
        if (cur_landing_pos < n) {
            // The next segment interpolates from where this one ended; a stale start would make
            // the ship jump back.
            cur_start = body;
            return flight_none;
        }
    }
    landing_up_poses.clear();
    rotation = body.rotation;
    if (take_off) {
        state = ShipState::fly;
        // Read before the flag is cleared on the next line, or the lane would never be reported
        // free.
        const std::uint32_t freed = path_at_station ? flight_station_freed : flight_none;
        path_at_station = false;
        return flight_took_off | freed;
    }
    state = ShipState::stay;
    return flight_landed;
}
