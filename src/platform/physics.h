#pragma once
// Rigid-body physics for a scene: bodies, colliders, contacts, triggers and
// queries.
//
// A `physics_world` is a scene system, one per scene. Components register
// with it while they are enabled in an active object; the world builds its
// native objects lazily (before the next step or query) and drops them at
// once when a component is disabled or destroyed, so nothing native ever
// points at a dead component.
//
// Bodies and colliders:
//   - a `rigid_body` gathers the colliders on its object and on descendants
//     that have no body of their own into one compound shape;
//   - a collider without a body in itself or an ancestor is static;
//   - trigger colliders never push anything; they report overlaps.
// Poses: static and kinematic bodies follow their objects; dynamic bodies
// write their pose back to their object after every step, and a script that
// moves a dynamic body's object teleports the body (keeping its velocity).
// World scale is baked into the shapes: convex primitives use the absolute
// scale, meshes scale their vertices and keep their faces outward when the
// scale mirrors them. Shear from rotated parents with non-uniform scale is
// ignored.
//
// Stepping: once per fixed step of the scene (scene::set_fixed_step is the
// setting), with no substeps of its own; moved objects are synced first.
//
// Events, delivered after the step to the active components of both sides:
//   on_contact      every step a solid pair touches (`began` on the first);
//                   to the body's object, and to the touching part's object
//                   when that part is a child;
//   on_trigger_*    enter on the first step of an overlap, stay on each later
//                   one, exit when it ends; once per trigger collider and
//                   other side (a body with many parts inside counts once);
//                   to the trigger's object (and its body's object) and to
//                   the other side's object.
// When a side is disabled, deactivated or destroyed while overlapping, the
// overlap ends with on_trigger_exit at once, before the call that removed it
// returns, delivered to whoever is still active (so not to the leaving
// object). The leaving object is readable during that call only; keep a
// weak<object> to hold on to it. Contacts simply stop.
// Handlers may create and destroy anything; events for a side that has gone
// meanwhile are dropped.
//
// Units: metres, seconds, kilograms; angular velocities in degrees per
// second (like every angle at the engine's API); torques in N*m.
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class collider;
class rigid_body;
class physics_world;
struct world_impl;

// One bit per object layer (object::layer(), 0..31).
using layer_mask = uint32_t;
inline constexpr layer_mask k_all_layers = ~layer_mask{0};
inline constexpr layer_mask layer_bit(int layer) {
    return layer >= 0 && layer < 32 ? layer_mask{1} << layer : 0;
}

// Rays longer than this are cut to it; "unlimited" rays pass infinity.
inline constexpr float k_max_ray_distance = 1.0e6f;

enum class trigger_policy { ignore, collide, count };

struct contact_point {
    vec3 point{0.0f};
    vec3 normal{0.0f, 1.0f, 0.0f};  // unit, out of the other side toward this one
    float separation = 0.0f;        // negative while the shapes overlap
};

// What on_contact receives, once per step for every touching pair of which at
// least one side is a dynamic body. Sides: a body (its object), or a static
// collider (the collider's object). The pointers stay valid for the frame.
struct contact {
    object* other = nullptr;
    rigid_body* other_body = nullptr;  // null for a static collider
    collider* other_collider = nullptr;
    collider* this_collider = nullptr;
    std::vector<contact_point> points;  // at least one
    vec3 relative_velocity{0.0f};       // this side's velocity minus the other's, before the step
    bool began = false;                 // the pair did not touch in the previous step
};

struct physics_material {
    float friction = 0.6f;    // combined by multiplying both sides'
    float bounciness = 0.0f;  // restitution, combined by multiplying both sides'
};

// A triangle mesh for mesh colliders: three indices per triangle, clockwise
// front faces seen from outside. Shared between colliders (asteroids of one
// shape, terrain pieces rebuilt in place) without copies.
struct collision_mesh {
    std::vector<vec3> vertices;
    std::vector<uint32_t> indices;
};

// --- rigid body ------------------------------------------------------------

enum class body_kind {
    dynamic,    // moved by forces and contacts
    kinematic,  // moved by script; pushes dynamic bodies, is never pushed
    fixed,      // does not move; cheapest for level geometry that has a body
    count
};

class rigid_body final : public component {
public:
    rigid_body() = default;
    explicit rigid_body(float mass, body_kind kind = body_kind::dynamic) : m_mass(mass), m_kind(kind) {}
    rigid_body(const rigid_body& o);  // settings and velocity, not the world registration
    rigid_body& operator=(const rigid_body&) = delete;

    body_kind kind() const { return m_kind; }
    // Switching clears the velocities; the body keeps its pose and contacts.
    void set_kind(body_kind kind);
    bool is_kinematic() const { return m_kind == body_kind::kinematic; }
    void set_kinematic(bool kinematic) { set_kind(kinematic ? body_kind::kinematic : body_kind::dynamic); }

    float mass() const { return m_mass; }
    // Refuses (logs) values that are not positive and finite.
    void set_mass(float mass);

    // Velocity of the body's origin in m/s; angular velocity in degrees/s.
    vec3 velocity() const { return m_velocity; }
    void set_velocity(const vec3& v);
    vec3 angular_velocity() const { return m_angular_velocity; }
    void set_angular_velocity(const vec3& degrees_per_second);

    // Forces and torques last for the next step; impulses change the
    // velocity at once. Ignored by kinematic and fixed bodies.
    void add_force(const vec3& force);
    void add_force_at_position(const vec3& force, const vec3& world_point);
    void add_torque(const vec3& torque);
    void add_impulse(const vec3& impulse);
    void add_impulse_at_position(const vec3& impulse, const vec3& world_point);
    void add_torque_impulse(const vec3& impulse);

    // Moves the body in the next step. A kinematic body sweeps there (dynamic
    // bodies in the way are pushed); a dynamic one is placed there. Setting
    // the object's pose instead is a teleport.
    void move_position(const vec3& p);
    void move_rotation(const quat& r);

    float linear_damping() const { return m_linear_damping; }
    float angular_damping() const { return m_angular_damping; }
    // Fractions of velocity lost per second, clamped to [0, 1].
    void set_damping(float linear, float angular);

    // Gravity is the world's gravity times gravity_scale while use_gravity.
    bool use_gravity() const { return m_use_gravity; }
    void set_use_gravity(bool use);
    float gravity_scale() const { return m_gravity_scale; }
    void set_gravity_scale(float scale);

    // Freezing stops motion along or about world axes.
    const std::array<bool, 3>& frozen_position() const { return m_freeze_position; }
    const std::array<bool, 3>& frozen_rotation() const { return m_freeze_rotation; }
    void set_freeze_position(bool x, bool y, bool z);
    void set_freeze_rotation(bool x, bool y, bool z);

    // Swept collision for fast movers (ships): a body that would pass through
    // a collider within one step is stopped where it first touches it.
    bool continuous() const { return m_continuous; }
    void set_continuous(bool on);

    // Sleeping bodies cost nothing until touched, pushed or moved.
    bool can_sleep() const { return m_can_sleep; }
    void set_can_sleep(bool can);
    bool is_sleeping() const;
    void sleep();
    void wake_up();

    void on_enable() override;
    void on_disable() override;

private:
    friend class physics_world;
    friend struct world_impl;
    struct link {
        link() = default;
        link(const link&) {}
        link& operator=(const link&) { return *this; }
        physics_world* world = nullptr;
    };
    void changed();  // settings that need the native body rebuilt
    void push_velocity();

    float m_mass = 1.0f;
    body_kind m_kind = body_kind::dynamic;
    vec3 m_velocity{0.0f};
    vec3 m_angular_velocity{0.0f};
    vec3 m_force{0.0f};
    vec3 m_torque{0.0f};
    std::optional<vec3> m_move_position;
    std::optional<quat> m_move_rotation;
    float m_linear_damping = 0.0f;
    float m_angular_damping = 0.05f;
    bool m_use_gravity = true;
    float m_gravity_scale = 1.0f;
    std::array<bool, 3> m_freeze_position{false, false, false};
    std::array<bool, 3> m_freeze_rotation{false, false, false};
    bool m_continuous = false;
    bool m_can_sleep = true;
    link m_link;
};

// --- colliders -------------------------------------------------------------

enum class collider_shape { box, sphere, capsule, mesh, count };

class collider : public component {
public:
    collider(const collider& o);  // settings, not the world registration
    collider& operator=(const collider&) = delete;

    collider_shape shape() const { return m_shape; }

    // Offset of the shape in the object's local space (unused by meshes).
    const vec3& center() const { return m_center; }
    void set_center(const vec3& c);

    bool is_trigger() const { return m_trigger; }
    // Switching at run time ends this collider's contacts or trigger overlaps
    // (overlaps with on_trigger_exit) and starts the other kind next step.
    void set_trigger(bool trigger);

    const physics_material& material() const { return m_material; }
    void set_material(const physics_material& m);

    // The body this collider is part of, or null while static or unregistered.
    rigid_body* attached_body() const;

    void on_enable() override;
    void on_disable() override;

protected:
    explicit collider(collider_shape shape) : m_shape(shape) {}
    void changed();  // the native shape must be rebuilt

private:
    friend class physics_world;
    friend struct world_impl;
    struct link {
        link() = default;
        link(const link&) {}
        link& operator=(const link&) { return *this; }
        physics_world* world = nullptr;
    };
    collider_shape m_shape;
    vec3 m_center{0.0f};
    bool m_trigger = false;
    physics_material m_material;
    link m_link;
};

class box_collider final : public collider {
public:
    explicit box_collider(const vec3& size = vec3(1.0f), const vec3& center = vec3(0.0f));
    const vec3& size() const { return m_size; }  // full edge lengths before scale
    void set_size(const vec3& size);             // negative or NaN parts become 0 (logged)

private:
    vec3 m_size;
};

class sphere_collider final : public collider {
public:
    explicit sphere_collider(float radius = 0.5f, const vec3& center = vec3(0.0f));
    float radius() const { return m_radius; }  // scaled by the largest absolute scale axis
    void set_radius(float radius);

private:
    float m_radius;
};

// Upright along the local Y axis.
class capsule_collider final : public collider {
public:
    explicit capsule_collider(float radius = 0.5f, float height = 2.0f, const vec3& center = vec3(0.0f));
    float radius() const { return m_radius; }  // scaled by the larger of |x|, |z| scale
    float height() const { return m_height; }  // end to end, caps included; at least 2 * radius
    void set_radius(float radius);
    void set_height(float height);

private:
    float m_radius;
    float m_height;
};

// A triangle mesh in the object's local space. Meant for static and kinematic
// geometry (terrain, stations, asteroids): on a dynamic body it collides with
// boxes, spheres and capsules but not with other meshes.
class mesh_collider final : public collider {
public:
    mesh_collider() : collider(collider_shape::mesh) {}
    // Replaces the mesh. Refuses (logs, keeps the old mesh, returns false)
    // index counts that are not a multiple of 3, indices out of range and
    // non-finite vertices. An empty mesh collides with nothing.
    bool set_mesh(std::span<const vec3> vertices, std::span<const uint32_t> indices);
    bool set_mesh(std::shared_ptr<const collision_mesh> mesh);
    const std::shared_ptr<const collision_mesh>& mesh() const { return m_mesh; }

private:
    std::shared_ptr<const collision_mesh> m_mesh;
};

// --- queries ---------------------------------------------------------------

struct raycast_hit {
    object* target = nullptr;  // the object of the collider hit
    collider* hit_collider = nullptr;
    rigid_body* body = nullptr;  // the body that collider belongs to, if any
    vec3 point{0.0f};
    vec3 normal{0.0f, 1.0f, 0.0f};  // faces the ray's origin
    float distance = 0.0f;
};

// --- world -----------------------------------------------------------------

class physics_world final : public scene_system {
public:
    // Registers with the scene and takes in the components already there.
    // A second world for the same scene is refused (logged) and stays idle.
    // Destroy the world before its scene (declare it after the scene).
    explicit physics_world(scene& s);
    ~physics_world() override;
    physics_world(const physics_world&) = delete;
    physics_world& operator=(const physics_world&) = delete;

    // The world registered for a scene, or null.
    static physics_world* of(const scene& s);

    scene& owner_scene() const { return *m_scene; }
    bool registered() const { return m_registered; }

    // Zero by default: planets pull with their own radial gravity.
    vec3 gravity() const;
    void set_gravity(const vec3& g);

    // Applies moved objects and changed components now, so that a query in
    // this frame sees a teleport. Runs by itself at the start of every step;
    // queries see new and removed colliders without it.
    void sync_transforms();

    // Nearest hit within max_distance along direction (normalised here; a
    // zero direction hits nothing), or none.
    std::optional<raycast_hit> raycast(const vec3& origin, const vec3& direction,
                                       float max_distance = k_max_ray_distance,
                                       layer_mask mask = k_all_layers,
                                       trigger_policy triggers = trigger_policy::collide);
    // Every collider hit, nearest first, one hit per collider.
    std::vector<raycast_hit> raycast_all(const vec3& origin, const vec3& direction,
                                         float max_distance = k_max_ray_distance,
                                         layer_mask mask = k_all_layers,
                                         trigger_policy triggers = trigger_policy::collide);
    // Nearest hit of a sphere of `radius` swept from `origin` along
    // `direction` for up to max_distance: `distance` is how far its centre
    // travelled before touching, `point` where it touched. A sphere that
    // starts inside a collider hits at distance 0. Layers filter per native
    // object: a body is swept whole while any of its parts is on the mask.
    std::optional<raycast_hit> sphere_cast(const vec3& origin, float radius, const vec3& direction,
                                           float max_distance, layer_mask mask = k_all_layers,
                                           trigger_policy triggers = trigger_policy::collide);
    // Objects of the colliders touching or inside the sphere, each once, in
    // the order their colliders registered.
    std::vector<object*> overlap_sphere(const vec3& center, float radius, layer_mask mask = k_all_layers,
                                        trigger_policy triggers = trigger_policy::collide);

    // Steps the simulation by the scene's fixed step, then delivers contacts
    // and trigger events.
    void after_fixed(float dt) override;

    // Native objects alive now (for tests and the debug overlay).
    size_t native_object_count() const;

private:
    friend class rigid_body;
    friend class collider;
    friend struct world_impl;
    scene* m_scene;
    bool m_registered = false;
    std::unique_ptr<world_impl> m_impl;
};

}  // namespace platform
