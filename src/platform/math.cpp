/*
 * Implements the scalar, vector and rotation helpers as pure functions without shared state. The
 * blends with a clamped t limit it and hand over to their unclamped twins. Directions and
 * quaternions too short to normalise become the zero vector or the identity in normalized(), and
 * the functions that build rotations compare against exactly that zero vector before going on.
 * Where float would lose accuracy, as in angles and Euler extraction, the work is done in double
 * and narrowed at the end.
 */
#include "platform/math.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {
namespace {

constexpr double k_pi_d = 3.14159265358979323846;
constexpr double k_rad_to_deg_d = 180.0 / k_pi_d;

// An angle in degrees folded into [0, 360). The test comes after the
// conversion to float because 359.99999999 rounds up to 360.0f.
float wrap_degrees(double degrees) {
    // fmod keeps the sign of its input: -90 stays -90 here and becomes 270 on the next line.
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    float f = static_cast<float>(d);
    if (f >= 360.0f) f = 0.0f;
    return f;
}

quat negated(const quat& q) {
    return quat(-q.w, -q.x, -q.y, -q.z);
}

}  // namespace

// --- scalars -------------------------------------------------------------

float clamp01(float value) {
    // NaN fails both comparisons and comes back as NaN.
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

float lerp(float a, float b, float t) {
    return lerp_unclamped(a, b, clamp01(t));
}

float lerp_unclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float inverse_lerp(float a, float b, float value) {
    // Keeps the division below from dividing by zero. A range that runs downward works too: (10,
    // 0, 2.5) gives -7.5 / -10 = 0.75.
    if (a == b) return 0.0f;
    return clamp01((value - a) / (b - a));
}

float smooth_step(float from, float to, float t) {
    t = clamp01(t);
    // For example, t = 0.25 becomes -0.03125 + 0.1875 = 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float move_towards(float current, float target, float max_delta) {
    // A target within reach is returned itself, so repeated steps arrive exactly. Otherwise a zero
    // or negative max_delta leaves current where it is.
    if (std::fabs(target - current) <= max_delta) return target;
    if (max_delta <= 0.0f) return current;
    return current + (target > current ? max_delta : -max_delta);
}

float repeat(float value, float length) {
    // Written as a negation so that a NaN length also ends here.
    if (!(length > 0.0f)) return 0.0f;
    // floor rounds toward minus infinity, so negative values wrap upward: repeat(-30, 360) is -30
    // + 360 = 330.
    float r = value - std::floor(value / length) * length;
    // Rounding in the product can land exactly on length or a hair below 0.
    if (r >= length || r < 0.0f) r = 0.0f;
    return r;
}

float pingpong(float value, float length) {
    if (!(length > 0.0f)) return 0.0f;
    // One full bounce is twice the length. For value 5 and length 3, t is 5 and the result is 3 -
    // |5 - 3| = 1.
    const float t = repeat(value, length * 2.0f);
    return length - std::fabs(t - length);
}

float delta_angle(float current, float target) {
    // From 350 to 10 this gives 20; from 10 to 350 it gives 340, which the next line turns into
    // -20. An exact half turn stays at +180.
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

int round_half_even(double value) {
    // NaN and values outside the int range must leave before the cast below, whose result would be
    // undefined for those too large for long long.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    // Truncation and the subtraction are both exact for |value| < 2^31.
    const long long whole = static_cast<long long>(value);
    const double frac = value - static_cast<double>(whole);
    long long r = whole;
    // An exact half moves away from zero only when the truncated part is odd: 2.5 stays at 2, 3.5
    // goes to 4 and, in the branch below, -1.5 goes to -2.
    if (frac > 0.5 || (frac == 0.5 && (whole & 1) != 0)) {
        r = whole + 1;
    } else if (frac < -0.5 || (frac == -0.5 && (whole & 1) != 0)) {
        r = whole - 1;
    }
    return static_cast<int>(std::clamp<long long>(r, INT_MIN, INT_MAX));
}

int round_half_even(float value) {
    // Every float is exactly representable as a double, so both overloads round alike.
    return round_half_even(static_cast<double>(value));
}

// --- vectors -------------------------------------------------------------

vec3 normalized(const vec3& v) {
    const float len = glm::length(v);
    return len < k_normalize_epsilon ? vec3(0.0f) : v / len;
}

vec2 normalized(const vec2& v) {
    const float len = glm::length(v);
    return len < k_normalize_epsilon ? vec2(0.0f) : v / len;
}

vec2 lerp(const vec2& a, const vec2& b, float t) {
    return lerp_unclamped(a, b, clamp01(t));
}
vec3 lerp(const vec3& a, const vec3& b, float t) {
    return lerp_unclamped(a, b, clamp01(t));
}
vec4 lerp(const vec4& a, const vec4& b, float t) {
    return lerp_unclamped(a, b, clamp01(t));
}
vec2 lerp_unclamped(const vec2& a, const vec2& b, float t) {
    return a + (b - a) * t;
}
vec3 lerp_unclamped(const vec3& a, const vec3& b, float t) {
    return a + (b - a) * t;
}
vec4 lerp_unclamped(const vec4& a, const vec4& b, float t) {
    return a + (b - a) * t;
}

vec3 move_towards(const vec3& current, const vec3& target, float max_distance) {
    const vec3 d = target - current;
    const float dist = glm::length(d);
    // Equal points return here even for a negative max_distance, so the division below does not
    // meet a zero dist.
    if (dist <= max_distance || dist == 0.0f) return target;
    if (max_distance <= 0.0f) return current;
    return current + d / dist * max_distance;
}

float angle(const vec3& from, const vec3& to) {
    if (glm::length(from) < k_normalize_epsilon || glm::length(to) < k_normalize_epsilon) return 0.0f;
    // atan2 of |cross| and dot stays accurate near 0 and 180 where acos does not.
    const dvec3 a(from), b(to);
    const double s = glm::length(glm::cross(a, b));
    const double c = glm::dot(a, b);
    return static_cast<float>(std::atan2(s, c) * k_rad_to_deg_d);
}

float signed_angle(const vec3& from, const vec3& to, const vec3& axis) {
    const float a = angle(from, to);
    // The cross product's side of the axis gives the sign. For parallel or opposite vectors it is
    // zero, so the angle stays positive.
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

vec3 project_on_plane(const vec3& v, const vec3& normal) {
    // A normal too short to have a direction becomes zero here, and v is then returned unchanged.
    const vec3 n = normalized(normal);
    return v - n * glm::dot(v, n);
}

// --- rotations -----------------------------------------------------------

quat angle_axis(float degrees, const vec3& axis) {
    const vec3 n = normalized(axis);
    if (n == vec3(0.0f)) return identity_rotation();
    return glm::angleAxis(degrees * k_deg_to_rad, n);
}

quat euler(float x, float y, float z) {
    return angle_axis(y, k_up) * angle_axis(x, k_right) * angle_axis(z, k_forward);
}

quat euler(const vec3& degrees) {
    return euler(degrees.x, degrees.y, degrees.z);
}

vec3 to_euler(const quat& rotation) {
    // The matrix entries below hold only for a unit quaternion.
    const quat n = normalized(rotation);
    const double x = n.x, y = n.y, z = n.z, w = n.w;
    // Entries of the rotation matrix R = Ry * Rx * Rz (row, column).
    const double m00 = 1.0 - 2.0 * (y * y + z * z);
    const double m02 = 2.0 * (x * z + w * y);
    const double m10 = 2.0 * (x * y + w * z);
    const double m11 = 1.0 - 2.0 * (x * x + z * z);
    const double m12 = 2.0 * (y * z - w * x);
    const double m20 = 2.0 * (x * z - w * y);
    const double m22 = 1.0 - 2.0 * (x * x + y * y);
    // m12 = -sin(ex); m02 = sin(ey) cos(ex); m22 = cos(ey) cos(ex).
    const double sx = -m12;
    const double cx = std::sqrt(m02 * m02 + m22 * m22);
    // cx is never negative, so ex lies in [-90, 90] before wrapping; -30 degrees comes out as 330.
    const double ex = std::atan2(sx, cx);
    double ey = 0.0, ez = 0.0;
    if (cx > 1e-6) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Pole: only y +/- z is defined; put it all into y.
        ey = std::atan2(-m20, m00);
    }
    return vec3(wrap_degrees(ex * k_rad_to_deg_d), wrap_degrees(ey * k_rad_to_deg_d),
                wrap_degrees(ez * k_rad_to_deg_d));
}

quat look_rotation(const vec3& forward, const vec3& up) {
    const vec3 f = normalized(forward);
    if (f == vec3(0.0f)) return identity_rotation();
    // Left-handed: right = up x forward (cross(+Y, +Z) == +X).
    const vec3 r = normalized(glm::cross(up, f));
    // A zero r means up is parallel to f, or has no length itself, and cannot fix the roll.
    if (r == vec3(0.0f)) return from_to_rotation(k_forward, f);
    const vec3 u = glm::cross(f, r);
    // The columns are the images of +X, +Y and +Z. u needs no normalising, being the cross product
    // of two perpendicular unit vectors.
    return normalized(glm::quat_cast(glm::mat3(r, u, f)));
}

quat from_to_rotation(const vec3& from, const vec3& to) {
    const vec3 a = normalized(from);
    const vec3 b = normalized(to);
    if (a == vec3(0.0f) || b == vec3(0.0f)) return identity_rotation();
    const float d = glm::dot(a, b);
    // For opposite directions both 1 + d and the cross product shrink to nothing, so the formula
    // below would have no axis. Any perpendicular axis serves; k_up steps in when a lies along X.
    // A quaternion with w = 0 is a half turn.
    if (d < -1.0f + 1e-6f) {
        vec3 axis = normalized(glm::cross(k_right, a));
        if (axis == vec3(0.0f)) axis = normalized(glm::cross(k_up, a));
        return quat(0.0f, axis.x, axis.y, axis.z);
    }
    // Half-way quaternion: (1 + cos, sin * axis) normalised.
    const vec3 c = glm::cross(a, b);
    // At 90 degrees, d is 0 and c has length 1, so normalising gives cos 45 and sin 45, the half
    // angle a quaternion needs.
    return normalized(quat(1.0f + d, c.x, c.y, c.z));
}

float angle(const quat& a, const quat& b) {
    // The rotation leading from a to b. Its vector part has length sin(half angle) and its w is
    // cos(half angle), hence the doubling below. The absolute value of w treats q and -q, which
    // are the same rotation, alike.
    const quat r = glm::conjugate(normalized(a)) * normalized(b);
    const double v = glm::length(dvec3(r.x, r.y, r.z));
    const double w = std::fabs(static_cast<double>(r.w));
    return static_cast<float>(2.0 * std::atan2(v, w) * k_rad_to_deg_d);
}

quat lerp(const quat& a, const quat& b, float t) {
    return lerp_unclamped(a, b, clamp01(t));
}

quat lerp_unclamped(const quat& a, const quat& b, float t) {
    // b and -b are the same rotation; a negative dot means that -b lies on the shorter arc from a.
    const quat e = glm::dot(a, b) < 0.0f ? negated(b) : b;
    const float s = 1.0f - t;
    return normalized(quat(a.w * s + e.w * t, a.x * s + e.x * t, a.y * s + e.y * t, a.z * s + e.z * t));
}

quat slerp(const quat& a, const quat& b, float t) {
    return slerp_unclamped(a, b, clamp01(t));
}

quat slerp_unclamped(const quat& a, const quat& b, float t) {
    float c = glm::dot(a, b);
    quat e = b;
    if (c < 0.0f) {
        e = negated(b);
        c = -c;
    }
    // Nearly equal: the sine below would divide by almost zero.
    if (c > 0.9995f) return lerp_unclamped(a, e, t);
    const float theta = std::acos(std::min(c, 1.0f));
    const float sn = std::sin(theta);
    // The weights run from (1, 0) at t = 0 to (0, 1) at t = 1, and turn at a constant rate
    // between.
    const float wa = std::sin((1.0f - t) * theta) / sn;
    const float wb = std::sin(t * theta) / sn;
    return normalized(
        quat(a.w * wa + e.w * wb, a.x * wa + e.x * wb, a.y * wa + e.y * wb, a.z * wa + e.z * wb));
}

quat rotate_towards(const quat& from, const quat& to, float max_degrees) {
    const float total = angle(from, to);
    if (total == 0.0f) return to;
    // Because slerp turns evenly, a share of t is the same share of the angle: 30 of 90 degrees
    // gives t = 1/3. The clamp stops at the target, and a negative max_degrees stays at from.
    return slerp_unclamped(from, to, clamp01(max_degrees / total));
}

quat normalized(const quat& q) {
    const float len = glm::length(q);
    // The negated test also sends a NaN length to the identity.
    if (!(len >= k_normalize_epsilon)) return identity_rotation();
    return quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

}  // namespace platform
