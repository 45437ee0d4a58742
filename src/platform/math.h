#pragma once
// World math in the game's conventions: left-handed, Y up, +Z forward, +X
// right, quaternions stored (x, y, z, w), angles in degrees at the API unless
// a name says radians, clockwise front faces. Only the renderer converts to GL.
//
// Rotations: a positive angle about +Y turns +Z toward +X (clockwise seen from
// above), a positive angle about +X turns +Z toward -Y (nose down), a positive
// angle about +Z turns +X toward +Y. Euler angles apply Z, then X, then Y:
// euler(x, y, z) == angle_axis(y, Y) * angle_axis(x, X) * angle_axis(z, Z).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using dvec3 = glm::dvec3;
using quat = glm::quat;  // glm::quat(w, x, y, z) constructor; memory order x, y, z, w
using mat4 = glm::mat4;
using dmat4 = glm::dmat4;

inline constexpr float k_pi = 3.14159265358979323846f;
inline constexpr float k_deg_to_rad = k_pi / 180.0f;
inline constexpr float k_rad_to_deg = 180.0f / k_pi;
// Below this length a vector counts as zero and has no direction.
inline constexpr float k_normalize_epsilon = 1e-5f;

inline constexpr vec3 k_right{1.0f, 0.0f, 0.0f};
inline constexpr vec3 k_up{0.0f, 1.0f, 0.0f};
inline constexpr vec3 k_forward{0.0f, 0.0f, 1.0f};

inline quat identity_rotation() {
    return quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// --- scalars -------------------------------------------------------------

float clamp01(float value);
float lerp(float a, float b, float t);  // t clamped to [0, 1]
float lerp_unclamped(float a, float b, float t);
// Where value lies between a and b as a fraction clamped to [0, 1]; 0 when a == b.
float inverse_lerp(float a, float b, float value);
// Interpolates from `from` to `to` with a smooth start and end (3t^2 - 2t^3).
float smooth_step(float from, float to, float t);
float move_towards(float current, float target, float max_delta);
// value wrapped into [0, length); 0 when length <= 0.
float repeat(float value, float length);
// value bouncing between 0 and length.
float pingpong(float value, float length);
// Shortest signed difference from `current` to `target` in degrees, in [-180, 180].
float delta_angle(float current, float target);

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
// Built only from exact operations so every device agrees. NaN gives 0;
// values beyond the int range saturate.
int round_half_even(float value);
int round_half_even(double value);

// --- vectors -------------------------------------------------------------

// Unit vector, or the zero vector when the length is below k_normalize_epsilon.
vec3 normalized(const vec3& v);
vec2 normalized(const vec2& v);

vec2 lerp(const vec2& a, const vec2& b, float t);
vec3 lerp(const vec3& a, const vec3& b, float t);
vec4 lerp(const vec4& a, const vec4& b, float t);
vec2 lerp_unclamped(const vec2& a, const vec2& b, float t);
vec3 lerp_unclamped(const vec3& a, const vec3& b, float t);
vec4 lerp_unclamped(const vec4& a, const vec4& b, float t);
// Moves by at most max_distance along the straight line; never overshoots.
vec3 move_towards(const vec3& current, const vec3& target, float max_distance);

// Unsigned angle in degrees in [0, 180]; 0 when either vector is zero.
float angle(const vec3& from, const vec3& to);
// Angle from `from` to `to` in [-180, 180], positive when the turn is a
// positive rotation about `axis` (so signed_angle(forward, right, up) == 90).
float signed_angle(const vec3& from, const vec3& to, const vec3& axis);
// `v` with its component along `normal` removed.
vec3 project_on_plane(const vec3& v, const vec3& normal);

// --- rotations -----------------------------------------------------------

quat angle_axis(float degrees, const vec3& axis);
quat euler(float x, float y, float z);
quat euler(const vec3& degrees);
// Euler angles (x, y, z) of a rotation, each in [0, 360). At the poles
// (x = 90 or 270) z is 0 and the whole turn about the vertical goes into y.
vec3 to_euler(const quat& q);

// Rotation whose +Z is `forward` and whose +Y lies in the plane of `forward`
// and `up`. A zero forward gives the identity; an up parallel to forward gives
// the shortest rotation from +Z to forward.
quat look_rotation(const vec3& forward, const vec3& up = k_up);
// Shortest rotation taking the direction of `from` onto that of `to`; the
// identity when either is zero; a half turn about a perpendicular axis when
// they are opposite.
quat from_to_rotation(const vec3& from, const vec3& to);

// Angle in degrees in [0, 180] between two orientations.
float angle(const quat& a, const quat& b);
// Normalised linear blend along the shorter arc; t clamped to [0, 1].
quat lerp(const quat& a, const quat& b, float t);
quat lerp_unclamped(const quat& a, const quat& b, float t);
// Spherical blend along the shorter arc; t clamped to [0, 1].
quat slerp(const quat& a, const quat& b, float t);
quat slerp_unclamped(const quat& a, const quat& b, float t);
// Turns from `from` toward `to` by at most max_degrees; never overshoots.
quat rotate_towards(const quat& from, const quat& to, float max_degrees);
// Unit quaternion, or the identity when q is (near) zero.
quat normalized(const quat& q);

}  // namespace platform
