// The physics world: registration of bodies and colliders, the native
// structure built from them, the fixed step and the contact and trigger
// events it produces.

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/physics_native.h"

namespace platform {

namespace {

// Function-local static, so the list exists from the first call on. The constructor adds a world,
// the destructor erases it, and physics_world::of searches it.
std::vector<physics_world*>& registry() {
    static std::vector<physics_world*> worlds;
    return worlds;
}

// Contact points closer than this count as touching (Bullet keeps points a
// little apart before they break).
constexpr btScalar k_touch_distance = 0.01f;

// Which pairs Bullet may even look at: nothing inside one body, solids only
// when one side is dynamic, triggers only when one side has a body.
struct pair_filter final : btOverlapFilterCallback {
    // Loose solids carry no body, so line-up by body needs the null test first: two null bodies
    // would otherwise count as the same one. For the same reason a bodyless trigger beside a loose
    // solid is refused, since neither side has a body.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const entry* a = world_impl::entry_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const entry* b = world_impl::entry_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        if (a->body && a->body == b->body) return false;
        if (a->kind == entry_kind::trigger || b->kind == entry_kind::trigger) return a->body || b->body;
        return a->dynamic() || b->dynamic();
    }
};

}  // namespace

// Without a body the entry is a loose one, which place() gives exactly one collider, so front() is
// valid. A trigger attached to a body answers with the body's object, not its own.
object& entry::side_object() const {
    if (body) return body->owner();
    return colliders.front()->target();
}

// Works on children, not colliders: rebuild_body leaves out colliders without a shape, so only
// children has the same numbering as the compound. With children {box, mesh}, index 0 gives the
// box, while 57 is out of range and falls through to the mesh.
collider* entry::collider_at(int child_index) const {
    if (kind != entry_kind::body) return colliders.empty() ? nullptr : colliders.front()->owner;
    if (children.empty()) return nullptr;
    // A mesh child reports triangle indices in place of its child index.
    if (child_index >= 0 && size_t(child_index) < children.size() &&
        children[size_t(child_index)]->owner->shape() != collider_shape::mesh)
        return children[size_t(child_index)]->owner;
    for (const collider_state* cs : children) {
        if (cs->owner->shape() == collider_shape::mesh) return cs->owner;
    }
    // No mesh to blame, so an index such as -1 is credited to the first child.
    return children.front()->owner;
}

// --- world ---------------------------------------------------------------

world_impl::world_impl(physics_world& w) : world(w) {
    // The dynamics world keeps raw pointers to the four parts made before it, so they must exist
    // first and stay alive as long as it does.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    bt = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                   config.get());
    filter = std::make_unique<pair_filter>();
    // Installed before any object is added, so no pair is formed without it. Bullet only borrows
    // the pointer; the filter member owns it.
    bt->getPairCache()->setOverlapFilterCallback(filter.get());
    // World gravity stays zero because apply_gravity gives each body its own scaled value.
    bt->setGravity(btVector3(0, 0, 0));
    // Moved static objects get their bounds updated by hand.
    bt->setForceUpdateAllAabbs(false);
}

// Native objects leave the Bullet world before the entries that own them are freed. This goes
// through remove_from_world rather than destroy_entry, so tearing down the world queues no exit
// events.
world_impl::~world_impl() {
    pending.clear();
    for (auto& bs : bodies) {
        if (bs->home) remove_from_world(*bs->home);
    }
    for (auto& e : loose) remove_from_world(*e);
    // The links are cleared while the states still exist, because the owners are reached through
    // them.
    for (auto& bs : bodies) bs->owner->m_link.world = nullptr;
    for (auto& cs : colliders) cs->owner->m_link.world = nullptr;
    loose.clear();
    bodies.clear();
    colliders.clear();
}

// A second world for the same scene returns early with no m_impl, which is why the public methods
// test for it. The lookup must come before the push into the registry, or the world would find
// itself.
physics_world::physics_world(scene& s) : m_scene(&s) {
    if (of(s)) {
        log_error("physics: the scene already has a physics world; this one stays idle");
        return;
    }
    m_impl = std::make_unique<world_impl>(*this);
    registry().push_back(this);
    s.add_system(*this);
    m_registered = true;
    world_call call(*m_impl);
    // Components that became active before the world existed are adopted here. Bodies and
    // colliders are only registered; their native objects are made by the next flush.
    for (rigid_body* b : s.find_all<rigid_body>(false)) {
        if (b->active()) m_impl->add_body(*b);
    }
    for (collider* c : s.find_all<collider>(false)) {
        if (c->active()) m_impl->add_collider(*c);
    }
}

// An idle duplicate registered nothing and has nothing to undo. Otherwise the world leaves the
// scene and the registry first, so of() can't return it while m_impl is being torn down.
physics_world::~physics_world() {
    if (!m_registered) return;
    m_scene->remove_system(*this);
    std::erase(registry(), this);
    m_impl.reset();
}

physics_world* physics_world::of(const scene& s) {
    for (physics_world* w : registry()) {
        if (w->m_scene == &s) return w;
    }
    return nullptr;
}

vec3 physics_world::gravity() const {
    return m_impl ? m_impl->gravity : vec3(0.0f);
}

// A NaN or infinite component leaves the old gravity in place. Bodies with no native object in the
// world yet are skipped, because rebuild_body ends by applying gravity to them anyway.
void physics_world::set_gravity(const vec3& g) {
    if (!m_impl || !std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) return;
    m_impl->gravity = g;
    for (auto& bs : m_impl->bodies) {
        if (bs->home && bs->home->in_world) m_impl->apply_gravity(*bs->home);
    }
}

// The first flush gives newly registered bodies and colliders their native entries, so the pose
// sync has something to work on.
void physics_world::sync_transforms() {
    if (!m_impl) return;
    world_call call(*m_impl);
    m_impl->flush();
    m_impl->sync_poses();
    m_impl->flush();  // scale changes found while syncing rebuild their shapes
}

// Written as !(dt > 0) so that NaN is refused along with zero and negative steps. The flush has to
// come before step(), which dereferences the home of each body without a check.
void physics_world::after_fixed(float dt) {
    if (!m_impl || !(dt > 0.0f)) return;
    world_call call(*m_impl);
    m_impl->flush();
    m_impl->sync_poses();
    m_impl->flush();
    m_impl->step(dt);
}

size_t physics_world::native_object_count() const {
    return m_impl ? size_t(m_impl->bt->getNumCollisionObjects()) : 0;
}

// --- registration --------------------------------------------------------

collider_state* world_impl::state_of(const collider& c) const {
    // The states live behind unique_ptr, so the returned pointer stays valid when the colliders
    // vector grows or shrinks around it. Null means the collider isn't registered.
    const auto it = collider_index.find(&c);
    return it == collider_index.end() ? nullptr : it->second;
}

body_state* world_impl::state_of(const rigid_body& b) const {
    const auto it = body_index.find(&b);
    return it == body_index.end() ? nullptr : it->second;
}

// Registering twice is a no-op. The new state has no home, and flush() places homeless colliders
// by itself, so placement_dirty isn't needed: nobody else's body changes.
void world_impl::add_collider(collider& c) {
    if (state_of(c)) return;
    world_call call(*this);
    auto cs = std::make_unique<collider_state>();
    cs->owner = &c;
    cs->order = next_order++;
    collider_index[&c] = cs.get();
    colliders.push_back(std::move(cs));
    c.m_link.world = &world;
    structure_dirty = true;
}

// unplace() must run before the state is freed: it takes the collider out of its entry's list and
// parks a shape that a compound may still point at.
void world_impl::remove_collider(collider& c) {
    collider_state* cs = state_of(c);
    if (!cs) return;
    world_call call(*this);
    unplace(*cs);
    collider_index.erase(&c);
    std::erase_if(colliders, [&](const std::unique_ptr<collider_state>& p) { return p.get() == cs; });
    c.m_link.world = nullptr;
}

// Only marks the work; flush() rebuilds the shape, so several changes between two flushes cost one
// rebuild.
void world_impl::collider_changed(collider& c) {
    if (collider_state* cs = state_of(c)) {
        cs->shape_dirty = true;
        structure_dirty = true;
    }
}

// placement_dirty is set as well, since colliders already placed on this object or below it may
// now belong to the new body.
void world_impl::add_body(rigid_body& b) {
    if (state_of(b)) return;
    world_call call(*this);
    auto bs = std::make_unique<body_state>();
    bs->owner = &b;
    body_index[&b] = bs.get();
    bodies.push_back(std::move(bs));
    b.m_link.world = &world;
    structure_dirty = placement_dirty = true;
}

// Order matters: unplace() and destroy_entry() still read the body, its state and its entry, so
// index and state are erased after them. Attached triggers are matched by cs->body too, and so
// lose their loose entries here.
void world_impl::remove_body(rigid_body& b) {
    body_state* bs = state_of(b);
    if (!bs) return;
    world_call call(*this);
    // Its colliders go static (or to a body further up) at the next flush.
    for (auto& cs : colliders) {
        if (cs->body == &b) unplace(*cs);
    }
    // Null if the body was added and removed with no flush in between.
    if (bs->home) destroy_entry(*bs->home);
    body_index.erase(&b);
    std::erase_if(bodies, [&](const std::unique_ptr<body_state>& p) { return p.get() == bs; });
    b.m_link.world = nullptr;
    structure_dirty = placement_dirty = true;
}

void world_impl::body_changed(rigid_body& b) {
    if (body_state* bs = state_of(b)) {
        bs->dirty = true;
        structure_dirty = true;
    }
}

// --- structure -----------------------------------------------------------

rigid_body* world_impl::body_for(const collider_state& cs) const {
    // Walks from the collider's target towards the root, so the nearest registered body wins. A
    // body component that isn't registered with this world is passed over and the search goes on
    // upwards.
    for (const object* o = &cs.target(); o; o = o->parent()) {
        for (rigid_body* b : o->get_all<rigid_body>()) {
            if (state_of(*b)) return b;
        }
    }
    return nullptr;
}

// Ids only count up, so a queued event holding the id of a destroyed entry can't match a newer
// one. The returned reference survives growth of the vector, as the entry itself is on the heap.
entry& world_impl::new_loose(entry_kind kind) {
    auto e = std::make_unique<entry>();
    e->id = next_id++;
    e->kind = kind;
    e->native = std::make_unique<btCollisionObject>();
    e->native->setUserPointer(e.get());
    entries_by_id[e->id] = e.get();
    loose.push_back(std::move(e));
    return *loose.back();
}

// Gives a homeless collider its native form. A solid under a body joins that body's compound; a
// trigger, or a solid without a body, gets a loose object of its own. Body entries must already
// exist, which flush() ensures by creating them first.
void world_impl::place(collider_state& cs) {
    rigid_body* body = body_for(cs);
    cs.body = body;
    cs.parent_seen = cs.target().parent();
    cs.pose_seen = cs.target().pose_version();
    if (!cs.owner->is_trigger() && body) {
        body_state& bs = *state_of(*body);
        if (cs.shape_dirty) build_shape(cs);
        bs.home->colliders.push_back(&cs);
        cs.home = bs.home.get();
        // The compound is not touched here; the dirty flag makes rebuild_body add the new child
        // later in the same flush.
        bs.dirty = true;
        return;
    }
    entry& e = new_loose(cs.owner->is_trigger() ? entry_kind::trigger : entry_kind::fixed_collider);
    e.body = cs.owner->is_trigger() ? body : nullptr;
    e.colliders.push_back(&cs);
    cs.home = &e;
    cs.shape_dirty = true;
    rebuild_loose_shape(cs);
}

// Undoes place() and leaves the collider homeless, so the next flush places it afresh. Does
// nothing if it has no home.
void world_impl::unplace(collider_state& cs) {
    entry* e = cs.home;
    if (!e) return;
    cs.home = nullptr;
    cs.body = nullptr;
    if (e->kind == entry_kind::body) {
        // The compound still points at the shape until it is rebuilt.
        std::erase(e->colliders, &cs);
        e->parked.push_back(std::move(cs.built));
        cs.built = {};
        cs.shape_dirty = true;
        if (body_state* bs = state_of(*e->body)) bs->dirty = true;
        structure_dirty = true;
        return;
    }
    // The entry must still be alive and hold its collider here, because destroy_entry may queue
    // exit events that read it. Only then is it erased from loose, which frees it.
    destroy_entry(*e);
    const auto it = std::find_if(loose.begin(), loose.end(), [&](const auto& p) { return p.get() == e; });
    if (it != loose.end()) loose.erase(it);
    cs.shape_dirty = true;
}

// The object is taken out and added again because Bullet works out bounds and pairs on adding, and
// both depend on the shape and flags changed here.
void world_impl::rebuild_loose_shape(collider_state& cs) {
    entry& e = *cs.home;
    remove_from_world(e);
    built_shape old = std::move(cs.built);  // freed once the object has left the world
    cs.built = {};
    build_shape(cs);
    btCollisionObject& co = *e.native;
    // A collider that yields no shape gets the placeholder, so the native object doesn't point at
    // the old shape about to be freed. It also stays out of the world, as the last line adds it
    // only with a real shape.
    co.setCollisionShape(cs.built.shape ? cs.built.shape.get() : static_cast<btCollisionShape*>(&e.empty));
    int flags = co.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A trigger attached to a body travels with it and is therefore kinematic; the other loose
    // objects are static.
    flags |= e.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (e.kind == entry_kind::trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    co.setCollisionFlags(flags);
    co.setFriction(cs.owner->material().friction);
    co.setRestitution(cs.owner->material().bounciness);
    co.setWorldTransform(collider_pose(cs));
    co.setInterpolationWorldTransform(co.getWorldTransform());
    // Bullet skips the narrow phase when both objects are inactive, so an attached trigger is kept
    // awake to go on detecting static or sleeping things.
    if (e.body) co.forceActivationState(DISABLE_DEACTIVATION);
    if (cs.built.shape) add_to_world(e);
}

// Builds the compound from the body's colliders, then sets mass, flags, pose and velocity while
// the body is out of the world, and adds it back. Until the new compound is assigned, the old one
// and the parked shapes must stay alive.
void world_impl::rebuild_body(body_state& bs) {
    entry& e = *bs.home;
    rigid_body& rb = *bs.owner;
    remove_from_world(e);
    btRigidBody& r = *e.rigid();

    const btTransform pose = object_pose(rb.owner());
    const btTransform to_body = pose.inverse();
    auto compound = std::make_unique<btCompoundShape>(true, int(e.colliders.size()));
    e.children.clear();
    for (collider_state* cs : e.colliders) {
        if (cs->shape_dirty) build_shape(*cs);
        if (!cs->built.shape) continue;
        // Child poses are relative to the body: with the body at x = 10 and a collider at x = 12,
        // both unrotated, the child sits at x = 2.
        cs->local = to_body * collider_pose(*cs);
        compound->addChildShape(cs->local, cs->built.shape.get());
        e.children.push_back(cs);
    }
    r.setCollisionShape(e.children.empty() ? static_cast<btCollisionShape*>(&e.empty) : compound.get());
    e.compound = std::move(compound);  // the old one goes only now
    // Safe to free only at this point, when no compound refers to the parked shapes any more.
    e.parked.clear();

    const bool dynamic = rb.kind() == body_kind::dynamic;
    btVector3 inertia(0, 0, 0);
    if (dynamic) {
        if (e.children.empty()) {
            // From 2/5 · m · r² with r = 0.5: 0.4 · 0.25 = 0.1 per unit of mass, so a mass of 10
            // gives 1. Without it a body with no shape would have zero inertia and ignore torque.
            const btScalar i = btScalar(0.1) * rb.mass();  // a solid ball of radius 0.5
            inertia = btVector3(i, i, i);
        } else {
            e.compound->calculateLocalInertia(rb.mass(), inertia);
        }
    }
    // A zero mass makes Bullet set the static flag itself, so the flags are written after this
    // call; otherwise a kinematic body would be left static too.
    r.setMassProps(dynamic ? rb.mass() : 0.0f, inertia);
    int flags = r.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.kind() == body_kind::kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rb.kind() == body_kind::fixed) flags |= btCollisionObject::CF_STATIC_OBJECT;
    r.setCollisionFlags(flags);
    r.updateInertiaTensor();
    if (!e.children.empty()) {
        // A Bullet body has a single friction and restitution, so the first child with a shape
        // decides for the whole compound.
        const physics_material& m = e.children.front()->owner->material();
        r.setFriction(m.friction);
        r.setRestitution(m.bounciness);
    }
    r.setWorldTransform(pose);
    r.setInterpolationWorldTransform(pose);
    // Also recomputes the world inertia tensor from the new rotation, which setting the transform
    // alone doesn't do.
    r.setCenterOfMassTransform(pose);
    if (dynamic) {
        // The velocities come from the component, where write_back stores them after a step, so a
        // rebuild in mid-flight doesn't stop the body. Angular velocity is kept in degrees there
        // and radians in Bullet.
        r.setLinearVelocity(to_bt(rb.m_velocity));
        r.setAngularVelocity(to_bt(rb.m_angular_velocity * k_deg_to_rad));
    } else {
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
    }
    r.setInterpolationLinearVelocity(r.getLinearVelocity());
    r.setInterpolationAngularVelocity(r.getAngularVelocity());
    e.pose_seen = rb.owner().pose_version();
    add_to_world(e);
    // Comes after the add so that the activation state chosen there has the last word, and after
    // the compound is built because the sweep radius is taken from its bounds.
    apply_body_settings(e);
    bs.dirty = false;
}

// Scale is applied per body: gravity of -10 with a scale of 0.5 pulls at -5. Bullet turns the
// acceleration into a force using the mass, so the mass must be set before this.
void world_impl::apply_gravity(entry& e) {
    rigid_body& rb = *e.body;
    btRigidBody& r = *e.rigid();
    r.setGravity(rb.use_gravity() && rb.kind() == body_kind::dynamic ? to_bt(gravity * rb.gravity_scale())
                                                                     : btVector3(0, 0, 0));
}

void world_impl::apply_body_settings(entry& e) {
    rigid_body& rb = *e.body;
    btRigidBody& r = *e.rigid();
    r.setDamping(rb.linear_damping(), rb.angular_damping());
    const auto& fp = rb.frozen_position();
    const auto& fr = rb.frozen_rotation();
    // A factor of 0 blocks motion along that world axis: frozen {true, false, false} becomes (0,
    // 1, 1).
    r.setLinearFactor(btVector3(fp[0] ? 0 : 1, fp[1] ? 0 : 1, fp[2] ? 0 : 1));
    r.setAngularFactor(btVector3(fr[0] ? 0 : 1, fr[1] ? 0 : 1, fr[2] ? 0 : 1));
    apply_gravity(e);
    if (rb.continuous() && !e.children.empty()) {
        btVector3 lo, hi;
        e.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * btScalar(0.5);
        // Half the thinnest side of the bounds, at least 0.01. Bounds of 1 x 1 x 0.2 give a
        // threshold of 0.1 and a probe radius of 0.09, so the probe fits inside the bounds.
        // sweep_fast_bodies reads both values back.
        const btScalar smallest = std::max(btScalar(0.01), std::min({half.x(), half.y(), half.z()}));
        r.setCcdMotionThreshold(smallest);
        r.setCcdSweptSphereRadius(smallest * btScalar(0.9));
    } else {
        r.setCcdMotionThreshold(0);
        r.setCcdSweptSphereRadius(0);
    }
    if (rb.kind() != body_kind::dynamic || !rb.can_sleep()) {
        // Forced, because plain setActivationState won't move a body out of DISABLE_DEACTIVATION.
        // The branch below undoes just that state when sleeping is allowed again.
        r.forceActivationState(DISABLE_DEACTIVATION);
    } else if (r.getActivationState() == DISABLE_DEACTIVATION) {
        r.forceActivationState(ACTIVE_TAG);
    }
    r.activate(true);
}

// in_world makes adding and removing repeatable without harm, so callers need not know the current
// state.
void world_impl::add_to_world(entry& e) {
    if (e.in_world) return;
    if (btRigidBody* r = e.rigid()) {
        // Without this flag addRigidBody would overwrite the body's own gravity with the world's
        // zero.
        r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // Group 1 with a mask of all bits rules nothing out; pair_filter makes the choice.
        bt->addRigidBody(r, 1, -1);
    } else {
        bt->addCollisionObject(e.native.get(), 1, -1);
    }
    e.in_world = true;
}

void world_impl::remove_from_world(entry& e) {
    if (!e.in_world) return;
    if (btRigidBody* r = e.rigid()) {
        bt->removeRigidBody(r);
    } else {
        bt->removeCollisionObject(e.native.get());
    }
    e.in_world = false;
}

// A trigger attached to a body stands for that body when it is the other side of an overlap, so a
// body's solids and triggers all lead to one entry. A trigger without a body stands for itself.
entry* world_impl::resolve_side(entry* e) const {
    if (e && e->kind == entry_kind::trigger && e->body) {
        if (body_state* bs = state_of(*e->body)) return bs->home.get();
    }
    return e;
}

// Detaches the entry but doesn't free it; that is the caller's job. Exits are queued while both
// sides can still be read, and the events hold ids and objects rather than entry pointers, so they
// can outlast the entry.
void world_impl::destroy_entry(entry& e) {
    remove_from_world(e);
    // From here on deliver_pending drops queued enter, stay and contact events that name this
    // entry.
    entries_by_id.erase(e.id);
    for (auto it = overlaps.begin(); it != overlaps.end();) {
        if (it->second.trigger == &e || it->second.other == &e) {
            queue_trigger(physics_event::kind::exit, it->second);
            it = overlaps.erase(it);
        } else {
            ++it;
        }
    }
    if (e.kind == entry_kind::body) {
        for (collider_state* cs : e.colliders) {
            cs->home = nullptr;
            cs->body = nullptr;
            cs->shape_dirty = true;
        }
        e.colliders.clear();
    }
}

// Brings the native side in line with what was registered or changed, in a fixed order: entries
// for new bodies, colliders whose body changed taken out, homeless colliders placed, and bodies
// rebuilt last. The order lets each phase rely on the one before.
void world_impl::flush() {
    if (!structure_dirty) return;
    structure_dirty = false;
    for (auto& bs : bodies) {
        if (bs->home) continue;
        auto e = std::make_unique<entry>();
        e->id = next_id++;
        e->kind = entry_kind::body;
        e->body = bs->owner;
        // Only a massless shell on the placeholder shape; the dirty flag has rebuild_body fill in
        // the real values below.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &e->empty);
        e->native = std::make_unique<btRigidBody>(info);
        e->native->setUserPointer(e.get());
        entries_by_id[e->id] = e.get();
        bs->home = std::move(e);
        bs->dirty = true;
    }
    if (placement_dirty) {
        placement_dirty = false;
        for (auto& cs : colliders) {
            if (!cs->home) continue;
            rigid_body* want = body_for(*cs);
            // A collider stays put only if both its role and its body still fit. If a body was
            // added above a static collider, want is that body while cs->body is null, so it is
            // unplaced here and joins the body in the next loop.
            const bool same = cs->owner->is_trigger()
                                  ? cs->home->kind == entry_kind::trigger && cs->home->body == want
                                  : cs->home->kind != entry_kind::trigger && cs->body == want;
            if (!same) unplace(*cs);
        }
    }
    for (auto& cs : colliders) {
        if (!cs->home) {
            place(*cs);
        } else if (cs->shape_dirty) {
            if (cs->home->kind == entry_kind::body) {
                // Parked rather than freed, since the compound uses the old shape until
                // rebuild_body replaces it.
                cs->home->parked.push_back(std::move(cs->built));
                cs->built = {};
                state_of(*cs->home->body)->dirty = true;
            } else {
                rebuild_loose_shape(*cs);
            }
        }
    }
    // Last, so a body with three changed colliders is rebuilt once, not three times.
    for (auto& bs : bodies) {
        if (bs->dirty) rebuild_body(*bs);
    }
}

// --- step ----------------------------------------------------------------

void world_impl::step(float dt) {
    // Runs one simulation step and turns its outcome into poses, velocities and queued events.
    // Needs a flush beforehand, as each body must have its entry.
    last_dt = dt;
    for (auto& bs : bodies) {
        entry& e = *bs->home;
        btRigidBody& r = *e.rigid();
        rigid_body& rb = *bs->owner;
        // A zero force doesn't wake the body, so resting bodies can stay asleep. A real one must
        // wake it first, because Bullet doesn't integrate forces on sleeping bodies.
        if (rb.kind() == body_kind::dynamic && (rb.m_force != vec3(0.0f) || rb.m_torque != vec3(0.0f))) {
            r.activate(true);
            r.applyCentralForce(to_bt(rb.m_force));
            r.applyTorque(to_bt(rb.m_torque));
        }
        // Cleared for all kinds, so a force lasts one step and doesn't pile up on a body that
        // isn't dynamic.
        rb.m_force = rb.m_torque = vec3(0.0f);
        // Taken before the solver changes it, so a contact reports the speed of approach rather
        // than that after the bounce. The origin is the start of the sweep.
        e.pre_step_velocity = r.getLinearVelocity();
        e.pre_step_origin = r.getWorldTransform().getOrigin();
    }
    // Zero substeps selects Bullet's variable mode: a single step of exactly dt, with no time
    // carried over to the next call.
    bt->stepSimulation(dt, 0, dt);
    // The sweep may move a body back, so it has to come before write_back copies the poses out.
    sweep_fast_bodies();
    write_back();
    gather_events();
}

namespace {

// Solid things a moving body could hit: not its own parts, not triggers.
struct sweep_callback final : btCollisionWorld::ClosestConvexResultCallback {
    sweep_callback(const entry& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), m_self(self) {}
    // Takes the place of Bullet's group test. Loose solids have a null body and the swept entry
    // has a real one, so comparing bodies drops only its own parts. A body without children has
    // just the placeholder shape and can't be hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const entry* e = world_impl::entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e || e == &m_self || e->kind == entry_kind::trigger || e->body == m_self.body) return false;
        return e->kind != entry_kind::body || !e->children.empty();
    }

private:
    const entry& m_self;
};

}  // namespace

// Bullet sweeps only convex bodies and ours are compounds, so continuous
// bodies are swept here: one that passed through something this step is put
// back where it first touched, keeping its velocity, and the next step's
// contact stops or bounces it.
void world_impl::sweep_fast_bodies() {
    for (auto& bs : bodies) {
        entry& e = *bs->home;
        if (!bs->owner->continuous() || !e.dynamic()) continue;
        btRigidBody& r = *e.rigid();
        const btScalar threshold = r.getCcdMotionThreshold();
        const btVector3 end = r.getWorldTransform().getOrigin();
        const btVector3 motion = end - e.pre_step_origin;
        // Short moves are left to the normal contacts. With a threshold of 0.1, a move of 0.05 is
        // skipped and one of 0.5 is swept; comparing squares avoids the root.
        if (threshold <= 0 || motion.length2() <= threshold * threshold) continue;
        btSphereShape probe(r.getCcdSweptSphereRadius());
        // The probe is a sphere, so rotation has no effect and only the path of the origin is
        // swept.
        const btTransform from(btQuaternion::getIdentity(), e.pre_step_origin);
        const btTransform to(btQuaternion::getIdentity(), end);
        sweep_callback hit(e, e.pre_step_origin, end);
        bt->convexSweepTest(&probe, from, to, hit);
        if (!hit.hasHit()) continue;
        btTransform placed = r.getWorldTransform();
        // A move from x = 0 to x = 2 with a hit at fraction 0.25 puts the body at x = 0.5.
        placed.setOrigin(e.pre_step_origin + motion * hit.m_closestHitFraction);
        r.setWorldTransform(placed);
        r.setInterpolationWorldTransform(placed);
        // Setting the transform doesn't update the broadphase, so the bounds are refreshed by
        // hand.
        bt->updateSingleAabb(&r);
    }
}

void world_impl::write_back() {
    for (auto& bs : bodies) {
        entry& e = *bs->home;
        btRigidBody& r = *e.rigid();
        rigid_body& rb = *bs->owner;
        // Fixed bodies have nothing to report. Kinematic ones get velocities but no pose, since
        // the object drives the body there, and sleeping ones keep the pose already written.
        if (rb.kind() == body_kind::fixed) continue;
        rb.m_velocity = from_bt(r.getLinearVelocity());
        rb.m_angular_velocity = from_bt(r.getAngularVelocity()) * k_rad_to_deg;
        if (rb.kind() != body_kind::dynamic || !r.isActive()) continue;
        const btTransform& t = r.getWorldTransform();
        object& o = rb.owner();
        o.set_position_and_rotation(from_bt(t.getOrigin()), normalized(from_bt(t.getRotation())));
        // Records the version made by this very write, so a different version later means that
        // something else moved the object.
        e.pose_seen = o.pose_version();
    }
}

// The side's main object is told first, then the collider's own object if it is a different one. A
// collider on a child of the body thus yields two events, one on the body's object a single event.
void world_impl::queue_contact_side(entry& self, entry& other, const contact& c, collider* self_collider) {
    object& main = self.side_object();
    physics_event ev;
    ev.what = physics_event::kind::contact;
    ev.other = c.other;
    ev.self_id = self.id;
    ev.other_id = other.id;
    ev.info = c;
    ev.receiver = &main;
    pending.push_back(ev);
    if (self_collider && &self_collider->owner() != &main) {
        ev.receiver = &self_collider->owner();
        pending.push_back(std::move(ev));
    }
}

// Queues two or three events: for the trigger's object, for its body's object if that differs, and
// for the other side. The trigger entry must still hold its collider, also when called from
// destroy_entry.
void world_impl::queue_trigger(physics_event::kind what, const overlap& o) {
    collider* trigger_collider = o.trigger->colliders.front()->owner;
    object& trigger_object = trigger_collider->owner();
    object& other_object = o.other->side_object();
    physics_event ev;
    ev.what = what;
    ev.self_id = o.trigger->id;
    ev.other_id = o.other->id;
    ev.other = &other_object;
    ev.receiver = &trigger_object;
    pending.push_back(ev);
    if (o.trigger->body && &o.trigger->body->owner() != &trigger_object) {
        ev.receiver = &o.trigger->body->owner();
        pending.push_back(ev);
    }
    ev.receiver = &other_object;
    ev.other = &trigger_object;
    // The last event is seen from the other side, so the ids trade places along with receiver and
    // other.
    std::swap(ev.self_id, ev.other_id);
    pending.push_back(std::move(ev));
}

void world_impl::gather_events() {
    struct solid_pair {
        entry* a = nullptr;
        entry* b = nullptr;
        std::vector<contact_point> points;  // normals toward a
        int index_a = -1, index_b = -1;
    };
    // Keyed by entry ids, so events come out in id order whatever order Bullet lists the manifolds
    // in, and several manifolds of one pair merge.
    std::map<pair_key, solid_pair> solids;
    std::map<pair_key, overlap> now;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        entry* a = entry_of(m->getBody0());
        entry* b = entry_of(m->getBody1());
        if (!a || !b || m->getNumContacts() == 0) continue;
        const bool trigger_pair = a->kind == entry_kind::trigger || b->kind == entry_kind::trigger;
        if (trigger_pair) {
            bool inside = false;
            // Bullet keeps points for shapes that are merely close, so a trigger needs real
            // overlap. A gap of 0.005 touches for solids but doesn't count as inside a trigger.
            for (int p = 0; p < m->getNumContacts() && !inside; ++p)
                inside = m->getContactPoint(p).getDistance() <= 0;
            if (!inside) continue;
            entry* t = a;
            entry* other = b;
            // Makes t the trigger; between two triggers the lower id is chosen, so the pair has
            // the same key in each step.
            if (a->kind != entry_kind::trigger || (b->kind == entry_kind::trigger && b->id < a->id))
                std::swap(t, other);
            other = resolve_side(other);
            if (!other || (t->body && t->body == other->body)) continue;
            now[{t->id, other->id}] = overlap{t, other};
            continue;
        }
        // With a = 7 and b = 3 the key is {3, 7} and entry 3 becomes sp.a. Bullet's normal points
        // toward 7, so it is negated below to point toward 3.
        const bool flip = b->id < a->id;
        const pair_key key = flip ? pair_key{b->id, a->id} : pair_key{a->id, b->id};
        solid_pair& sp = solids[key];
        sp.a = flip ? b : a;
        sp.b = flip ? a : b;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > k_touch_distance) continue;
            // Bullet's normal is on body1, pointing toward body0.
            const vec3 n = from_bt(pt.m_normalWorldOnB);
            const vec3 at = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
            sp.points.push_back({at, flip ? -n : n, float(pt.getDistance())});
            // The first touching point names the colliders for the whole pair. Index 0 belongs to
            // Bullet's body0, hence the swap when flipped.
            if (sp.index_a < 0) {
                sp.index_a = flip ? pt.m_index1 : pt.m_index0;
                sp.index_b = flip ? pt.m_index0 : pt.m_index1;
            }
        }
    }

    std::map<pair_key, bool> touching_now;
    for (auto& [key, sp] : solids) {
        // A pair that is only near isn't remembered, so its first real touch later still counts as
        // begun.
        if (sp.points.empty()) continue;
        touching_now[key] = true;
        contact ca;
        ca.began = !touching.contains(key);
        ca.other = &sp.b->side_object();
        ca.other_body = sp.b->kind == entry_kind::body ? sp.b->body : nullptr;
        ca.this_collider = sp.a->collider_at(sp.index_a);
        ca.other_collider = sp.b->collider_at(sp.index_b);
        // Velocity of a as seen from b: a falling at -5 onto a resting b gives -5 on that axis,
        // and the mirrored copy for b gets +5.
        ca.relative_velocity = from_bt(sp.a->pre_step_velocity - sp.b->pre_step_velocity);
        ca.points = sp.points;
        contact cb = ca;
        cb.other = &sp.a->side_object();
        cb.other_body = sp.a->kind == entry_kind::body ? sp.a->body : nullptr;
        std::swap(cb.this_collider, cb.other_collider);
        cb.relative_velocity = -ca.relative_velocity;
        for (contact_point& p : cb.points) p.normal = -p.normal;
        queue_contact_side(*sp.a, *sp.b, ca, ca.this_collider);
        queue_contact_side(*sp.b, *sp.a, cb, cb.this_collider);
    }
    touching = std::move(touching_now);

    // Compares this step's overlaps with the last one's: gone means exit, present in both means
    // stay, new means enter. Exits are queued first. The stored entry pointers are still good
    // because destroy_entry removes overlaps that name a dying entry.
    for (const auto& [key, o] : overlaps) {
        if (!now.contains(key)) queue_trigger(physics_event::kind::exit, o);
    }
    for (const auto& [key, o] : now) {
        queue_trigger(overlaps.contains(key) ? physics_event::kind::stay : physics_event::kind::enter, o);
    }
    overlaps = std::move(now);
}

// A handler that leads back here returns at once, and whatever it queued is picked up by the outer
// loop, which runs until the queue is empty. Events therefore go out in queue order and not
// nested.
void world_impl::deliver_pending() {
    if (delivering) return;
    delivering = true;
    while (!pending.empty()) {
        // Moved out and popped before any handler runs, since handlers may add to the queue.
        physics_event ev = std::move(pending.front());
        pending.pop_front();
        // Enter, stay and contact need both sides still here; an exit goes
        // out even when the other side is being destroyed.
        if (ev.what != physics_event::kind::exit &&
            (!entries_by_id.contains(ev.self_id) || !entries_by_id.contains(ev.other_id)))
            continue;
        for (component* c : ev.receiver->components()) {
            // Tested right before each call, because an earlier handler may have switched the
            // component off.
            if (!c->active()) continue;
            switch (ev.what) {
                case physics_event::kind::contact:
                    call_guarded(*c, "on_contact", [&] { c->on_contact(ev.info); });
                    break;
                case physics_event::kind::enter:
                    call_guarded(*c, "on_trigger_enter", [&] { c->on_trigger_enter(*ev.other); });
                    break;
                case physics_event::kind::stay:
                    call_guarded(*c, "on_trigger_stay", [&] { c->on_trigger_stay(*ev.other); });
                    break;
                case physics_event::kind::exit:
                    call_guarded(*c, "on_trigger_exit", [&] { c->on_trigger_exit(*ev.other); });
                    break;
            }
        }
    }
    delivering = false;
}

}  // namespace platform
