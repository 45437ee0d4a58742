#pragma once
// Private to the physics library: the world's native state over Bullet.
//
// Ownership: world_impl owns every Bullet object. Each registered collider
// has a collider_state holding its built shape (and, for meshes, the scaled
// triangles the shape reads). Each native collision object is an `entry`
// that owns its btCollisionObject (a btRigidBody for bodies) and, for bodies,
// the compound shape whose children point at the colliders' shapes. A shape
// that leaves a compound is parked in the entry until the compound is
// rebuilt, so the compound never points at freed memory. Entries leave the
// Bullet world before anything they point at is freed.

#include <btBulletDynamicsCommon.h>

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics.h"

namespace platform {

inline btVector3 to_bt(const vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline vec3 from_bt(const btVector3& v) {
    return vec3(float(v.x()), float(v.y()), float(v.z()));
}
inline btQuaternion to_bt(const quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline quat from_bt(const btQuaternion& q) {
    return quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
inline btTransform to_bt(const vec3& p, const quat& r) {
    return btTransform(to_bt(r), to_bt(p));
}

struct entry;

struct built_shape {
    std::unique_ptr<btCollisionShape> shape;  // null: collides with nothing (empty mesh, zero size)
    std::vector<btVector3> vertices;          // meshes: what the shape reads
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
};

struct collider_state {
    collider* owner = nullptr;
    uint64_t order = 0;  // registration order, for stable results
    built_shape built;
    vec3 built_scale{1.0f};
    bool shape_dirty = true;
    entry* home = nullptr;          // null until placed
    rigid_body* body = nullptr;     // the body it was placed under, if any
    object* parent_seen = nullptr;  // its object's parent when placed
    uint64_t pose_seen = ~uint64_t{0};
    btTransform local = btTransform::getIdentity();  // shape pose in its body's frame
    object& target() const { return owner->owner(); }
};

enum class entry_kind { body, fixed_collider, trigger };

struct entry {
    uint64_t id = 0;
    entry_kind kind = entry_kind::fixed_collider;
    rigid_body* body = nullptr;              // body entries, and triggers on a body
    std::vector<collider_state*> colliders;  // a body's solid colliders; the one collider otherwise
    std::vector<collider_state*> children;   // compound child index -> collider (those with a shape)
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;               // a body without solid colliders
    std::vector<built_shape> parked;  // left the compound, freed when it is rebuilt
    std::unique_ptr<btCollisionObject> native;
    bool in_world = false;
    uint64_t pose_seen = ~uint64_t{0};  // body: its object's pose version after our last write
    btVector3 pre_step_velocity{0, 0, 0};
    btVector3 pre_step_origin{0, 0, 0};

    bool dynamic() const { return kind == entry_kind::body && body->kind() == body_kind::dynamic; }
    btRigidBody* rigid() const {
        return kind == entry_kind::body ? static_cast<btRigidBody*>(native.get()) : nullptr;
    }
    // The object named as this side of a contact or overlap.
    object& side_object() const;
    // The collider of a compound child index (or the only collider).
    collider* collider_at(int child_index) const;
};

struct body_state {
    rigid_body* owner = nullptr;
    std::unique_ptr<entry> home;
    bool dirty = true;  // compound, mass and flags to rebuild
};

using pair_key = std::pair<uint64_t, uint64_t>;

struct overlap {
    entry* trigger = nullptr;  // the trigger collider's entry
    entry* other = nullptr;    // the other side (a body's entry when it has one)
};

// A callback to game code, queued so that it runs after the world's own
// bookkeeping is done (the handler may destroy anything).
struct physics_event {
    enum class kind { contact, enter, stay, exit } what = kind::contact;
    object* receiver = nullptr;
    object* other = nullptr;
    uint64_t self_id = 0, other_id = 0;  // entries that must still exist (not checked for exits)
    contact info;
};

struct world_impl {
    explicit world_impl(physics_world& w);
    ~world_impl();
    world_impl(const world_impl&) = delete;
    world_impl& operator=(const world_impl&) = delete;

    physics_world& world;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> bt;
    vec3 gravity{0.0f};
    float last_dt = 0.02f;

    // Registration order; lookups by component.
    std::vector<std::unique_ptr<collider_state>> colliders;
    std::vector<std::unique_ptr<body_state>> bodies;
    std::unordered_map<const collider*, collider_state*> collider_index;
    std::unordered_map<const rigid_body*, body_state*> body_index;
    std::vector<std::unique_ptr<entry>> loose;  // fixed-collider and trigger entries
    std::unordered_map<uint64_t, entry*> entries_by_id;
    uint64_t next_id = 1;
    uint64_t next_order = 1;
    bool structure_dirty = true;
    bool placement_dirty = true;  // some collider may belong to another body now

    std::map<pair_key, overlap> overlaps;  // (trigger entry id, other entry id)
    std::map<pair_key, bool> touching;     // solid pairs touching after the last step

    std::deque<physics_event> pending;
    int depth = 0;  // nested calls into the world; events go out when it returns to 0
    bool delivering = false;

    // Registration, from the components.
    void add_collider(collider& c);
    void remove_collider(collider& c);
    void collider_changed(collider& c);
    void add_body(rigid_body& b);
    void remove_body(rigid_body& b);
    void body_changed(rigid_body& b);
    collider_state* state_of(const collider& c) const;
    body_state* state_of(const rigid_body& b) const;

    // Structure (physics_world.cpp).
    void flush();
    void place(collider_state& cs);
    void unplace(collider_state& cs);
    rigid_body* body_for(const collider_state& cs) const;
    entry& new_loose(entry_kind kind);
    void rebuild_body(body_state& bs);
    void rebuild_loose_shape(collider_state& cs);
    void add_to_world(entry& e);
    void remove_from_world(entry& e);
    void destroy_entry(entry& e);  // ends its overlaps (queues exits), leaves the world
    void apply_body_settings(entry& e);
    void apply_gravity(entry& e);
    entry* resolve_side(entry* e) const;  // a trigger on a body stands for the body

    // Shapes and poses (physics_shapes.cpp).
    void build_shape(collider_state& cs);
    btTransform collider_pose(const collider_state& cs) const;
    static btTransform object_pose(const object& o);
    void sync_poses();

    // The step (physics_world.cpp).
    void step(float dt);
    void sweep_fast_bodies();
    void write_back();
    void gather_events();
    void queue_contact_side(entry& self, entry& other, const contact& c, collider* self_collider);
    void queue_trigger(physics_event::kind what, const overlap& o);
    void deliver_pending();

    static entry* entry_of(const btCollisionObject* o) {
        return o ? static_cast<entry*>(o->getUserPointer()) : nullptr;
    }
};

// Counts nested world calls; the outermost one delivers the queued events.
class world_call {
public:
    explicit world_call(world_impl& w) : m_w(w) { ++m_w.depth; }
    ~world_call() {
        if (--m_w.depth == 0) m_w.deliver_pending();
    }
    world_call(const world_call&) = delete;
    world_call& operator=(const world_call&) = delete;

private:
    world_impl& m_w;
};

}  // namespace platform
