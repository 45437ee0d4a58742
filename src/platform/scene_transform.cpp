// Object poses: local TRS, world matrices through the parent chain.
//
// The world matrix is cached per object and rebuilt when pose_version()
// changes. pose_version is the newest stamp along the parent chain: setting a
// local pose stamps the object with the next scene-wide number, so every
// descendant sees a change without being visited.

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene.h"

namespace platform {

namespace {

mat4 compose(const vec3& p, const quat& r, const vec3& s) {
    mat4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = vec4(p, 1.0f);
    return m;
}

}  // namespace

void object::mark_pose_dirty() {
    m_pose_stamp = m_scene->next_pose_stamp();
}

uint64_t object::pose_version() const {
    uint64_t v = m_pose_stamp;
    for (const object* o = m_parent; o; o = o->m_parent) v = std::max(v, o->m_pose_stamp);
    return v;
}

void object::set_local_position(const vec3& p) {
    m_local_position = p;
    mark_pose_dirty();
}

void object::set_local_rotation(const quat& r) {
    m_local_rotation = normalized(r);
    mark_pose_dirty();
}

void object::set_local_scale(const vec3& s) {
    m_local_scale = s;
    mark_pose_dirty();
}

void object::set_local_matrix(const mat4& m) {
    vec3 axis[3] = {vec3(m[0]), vec3(m[1]), vec3(m[2])};
    vec3 scale(glm::length(axis[0]), glm::length(axis[1]), glm::length(axis[2]));
    // A mirrored matrix needs one negative scale factor. Which axis carries it
    // is a choice; keep the one this object already mirrors on (a mirrored
    // ship part keeps its -x when moved between parents), else x.
    if (glm::determinant(glm::mat3(m)) < 0.0f) {
        int flip = 0;
        for (int i = 0; i < 3; ++i) {
            if (m_local_scale[i] < 0.0f) {
                flip = i;
                break;
            }
        }
        scale[flip] = -scale[flip];
    }
    for (int i = 0; i < 3; ++i) axis[i] = scale[i] != 0.0f ? axis[i] / scale[i] : vec3(0.0f);
    // Shear from a non-uniformly scaled parent cannot be kept in TRS;
    // orthonormalise so the rotation is the closest proper one.
    vec3 x = normalized(axis[0]);
    if (x == vec3(0.0f)) x = k_right;  // zero scale: any rotation is as good
    vec3 y = normalized(axis[1] - x * glm::dot(x, axis[1]));
    if (y == vec3(0.0f)) y = normalized(glm::cross(std::abs(x.z) < 0.9f ? k_forward : k_right, x));
    const vec3 z = glm::cross(x, y);
    m_local_position = vec3(m[3]);
    m_local_rotation = normalized(glm::quat_cast(glm::mat3(x, y, z)));
    m_local_scale = scale;
    mark_pose_dirty();
}

mat4 object::local_to_world() const {
    const uint64_t v = pose_version();
    if (v != m_world_stamp) {
        const mat4 local = compose(m_local_position, m_local_rotation, m_local_scale);
        m_world = m_parent ? m_parent->local_to_world() * local : local;
        m_world_stamp = v;
    }
    return m_world;
}

mat4 object::world_to_local() const {
    return glm::inverse(local_to_world());
}

vec3 object::position() const {
    return vec3(local_to_world()[3]);
}

quat object::rotation() const {
    quat r = m_local_rotation;
    for (const object* o = m_parent; o; o = o->m_parent) r = o->m_local_rotation * r;
    return r;
}

vec3 object::lossy_scale() const {
    // The world matrix with the world rotation taken out; its diagonal is the
    // scale (exact without shear, signs of mirroring kept).
    const glm::mat3 m = glm::mat3_cast(glm::inverse(rotation())) * glm::mat3(local_to_world());
    return vec3(m[0][0], m[1][1], m[2][2]);
}

void object::set_position(const vec3& p) {
    m_local_position = m_parent ? m_parent->inverse_transform_point(p) : p;
    mark_pose_dirty();
}

void object::set_rotation(const quat& r) {
    m_local_rotation = normalized(m_parent ? glm::inverse(m_parent->rotation()) * r : r);
    mark_pose_dirty();
}

void object::set_position_and_rotation(const vec3& p, const quat& r) {
    set_position(p);
    set_rotation(r);
}

vec3 object::forward() const {
    return rotation() * k_forward;
}
vec3 object::right() const {
    return rotation() * k_right;
}
vec3 object::up() const {
    return rotation() * k_up;
}

vec3 object::transform_point(const vec3& local) const {
    return vec3(local_to_world() * vec4(local, 1.0f));
}

vec3 object::inverse_transform_point(const vec3& world) const {
    return vec3(world_to_local() * vec4(world, 1.0f));
}

vec3 object::transform_direction(const vec3& local) const {
    return rotation() * local;
}

vec3 object::inverse_transform_direction(const vec3& world) const {
    return glm::inverse(rotation()) * world;
}

}  // namespace platform
