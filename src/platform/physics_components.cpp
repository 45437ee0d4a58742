// Rigid bodies and colliders: settings, checks at the edge, and the calls
// that keep the world's native objects in step with them.

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/physics_native.h"

namespace platform {

namespace {

// NaN or infinity in one component rejects the whole vector. Setters that use this drop such input
// silently and keep the previous value, so a bad number never reaches the simulation through them.
bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Non-finite input becomes 0 rather than the nearest bound: 1.5 gives 1 and -0.2 gives 0, but
// +infinity also gives 0.
float clamp_unit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Sizes from data must not crash the shape builder: NaN and negatives become 0.
float checked_extent(float v, const object& o, const char* what) {
    // isfinite is tested as well as the sign because infinity would pass v >= 0 on its own.
    if (std::isfinite(v) && v >= 0.0f) return v;
    log_warning(
        cat("object '", o.name(), "': collider ", what, " ", v, " is not a finite size >= 0; using 0"));
    return 0.0f;
}

// Null means there is nothing to simulate right now: the body has no world, no state in it, no
// home, or a home that is not in the world yet. Bodies are built lazily, so callers must expect
// null even for an enabled body.
btRigidBody* native_body(const rigid_body& b, const world_impl* impl) {
    if (!impl) return nullptr;
    const body_state* bs = impl->state_of(b);
    if (!bs || !bs->home || !bs->home->in_world) return nullptr;
    return bs->home->rigid();
}

}  // namespace

// --- rigid_body ----------------------------------------------------------

rigid_body::rigid_body(const rigid_body& o)
    : component(o),
      m_mass(o.m_mass),
      m_kind(o.m_kind),
      m_velocity(o.m_velocity),
      m_angular_velocity(o.m_angular_velocity),
      m_linear_damping(o.m_linear_damping),
      m_angular_damping(o.m_angular_damping),
      m_use_gravity(o.m_use_gravity),
      m_gravity_scale(o.m_gravity_scale),
      m_freeze_position(o.m_freeze_position),
      m_freeze_rotation(o.m_freeze_rotation),
      m_continuous(o.m_continuous),
      m_can_sleep(o.m_can_sleep) {}

// Without a world for the scene the body stays unregistered; the setters then only store their
// values, since m_link.world is null.
void rigid_body::on_enable() {
    if (physics_world* w = physics_world::of(owner_scene())) {
        if (w->m_impl) w->m_impl->add_body(*this);
    }
}

// Goes through the stored link rather than looking the world up by scene, so the removal reaches
// the world that holds this body. The link is cleared last; after that changed() does nothing.
void rigid_body::on_disable() {
    if (m_link.world && m_link.world->m_impl) m_link.world->m_impl->remove_body(*this);
    m_link.world = nullptr;
}

void rigid_body::changed() {
    if (m_link.world) m_link.world->m_impl->body_changed(*this);
}

void rigid_body::set_kind(body_kind kind) {
    // Asking for the current kind returns before the velocities are cleared, so repeating a call
    // does not stop a moving body. The second test turns away the count sentinel.
    if (kind == m_kind || kind >= body_kind::count) return;
    m_kind = kind;
    m_velocity = vec3(0.0f);
    m_angular_velocity = vec3(0.0f);
    // Forces queued while the body was dynamic must not act on it after the switch.
    m_force = m_torque = vec3(0.0f);
    changed();
}

void rigid_body::set_mass(float mass) {
    // Written as a negated conjunction so that NaN, infinity, zero and negatives all land here.
    // Zero matters because add_impulse_at_position divides by the mass.
    if (!(std::isfinite(mass) && mass > 0.0f)) {
        log_warning(
            cat("object '", owner().name(), "': rigid body mass ", mass, " refused; it must be positive"));
        return;
    }
    m_mass = mass;
    changed();
}

// Sends both stored velocities, so a change to one also writes the other again. The fields hold
// degrees per second and Bullet takes radians: 180 becomes about 3.14. With no native body the
// values just stay in the fields.
void rigid_body::push_velocity() {
    if (btRigidBody* n = native_body(*this, m_link.world ? m_link.world->m_impl.get() : nullptr)) {
        if (m_kind != body_kind::dynamic) return;
        n->setLinearVelocity(to_bt(m_velocity));
        n->setAngularVelocity(to_bt(m_angular_velocity * k_deg_to_rad));
        // Setting a velocity does not wake a sleeping Bullet body, so it is activated explicitly.
        n->activate(true);
    }
}

void rigid_body::set_velocity(const vec3& v) {
    if (!finite(v) || m_kind != body_kind::dynamic) return;
    m_velocity = v;
    push_velocity();
}

void rigid_body::set_angular_velocity(const vec3& degrees_per_second) {
    if (!finite(degrees_per_second) || m_kind != body_kind::dynamic) return;
    m_angular_velocity = degrees_per_second;
    push_velocity();
}

void rigid_body::add_force(const vec3& force) {
    // Adds to what is already queued: two calls of 10 N along one axis leave 20 N.
    if (finite(force) && m_kind == body_kind::dynamic) m_force += force;
}

void rigid_body::add_force_at_position(const vec3& force, const vec3& world_point) {
    if (!finite(force) || !finite(world_point) || m_kind != body_kind::dynamic) return;
    m_force += force;
    // Torque is lever arm cross force, with the arm taken from the object's position. A force of
    // (0, 10, 0) applied 1 m along +x adds (0, 0, 10) N*m.
    m_torque += glm::cross(world_point - owner().position(), force);
}

void rigid_body::add_torque(const vec3& torque) {
    if (finite(torque) && m_kind == body_kind::dynamic) m_torque += torque;
}

void rigid_body::add_impulse(const vec3& impulse) {
    // Applying it at the object's own position makes the lever arm zero, so the impulse adds no
    // spin.
    add_impulse_at_position(impulse, owner().position());
}

void rigid_body::add_impulse_at_position(const vec3& impulse, const vec3& world_point) {
    if (!finite(impulse) || !finite(world_point) || m_kind != body_kind::dynamic) return;
    btRigidBody* n = native_body(*this, m_link.world ? m_link.world->m_impl.get() : nullptr);
    if (!n) {
        // Not simulated yet: the mass alone decides; rotation waits for the shape.
        m_velocity += impulse / m_mass;
        return;
    }
    // Activated first, so that the new velocity is not left on a sleeping body.
    n->activate(true);
    // Bullet expects the point relative to the body, not in world space.
    n->applyImpulse(to_bt(impulse), to_bt(world_point - owner().position()));
    // Bullet has already changed the velocities, so they are read back; otherwise the next
    // push_velocity would overwrite the impulse with stale fields.
    m_velocity = from_bt(n->getLinearVelocity());
    m_angular_velocity = from_bt(n->getAngularVelocity()) * k_rad_to_deg;
}

void rigid_body::add_torque_impulse(const vec3& impulse) {
    if (!finite(impulse) || m_kind != body_kind::dynamic) return;
    btRigidBody* n = native_body(*this, m_link.world ? m_link.world->m_impl.get() : nullptr);
    // Unlike a linear impulse, this one is lost when no native body exists, because mass alone
    // cannot turn it into a spin.
    if (!n) return;
    n->activate(true);
    n->applyTorqueImpulse(to_bt(impulse));
    m_angular_velocity = from_bt(n->getAngularVelocity()) * k_rad_to_deg;
}

void rigid_body::move_position(const vec3& p) {
    // Only records the target, for any kind of body. A later call replaces an earlier one, and a
    // non-finite target leaves the earlier one in place.
    if (finite(p)) m_move_position = p;
}

void rigid_body::move_rotation(const quat& r) {
    if (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w))
        m_move_rotation = normalized(r);
}

void rigid_body::set_damping(float linear, float angular) {
    m_linear_damping = clamp_unit(linear);
    m_angular_damping = clamp_unit(angular);
    changed();
}

void rigid_body::set_use_gravity(bool use) {
    m_use_gravity = use;
    changed();
}

void rigid_body::set_gravity_scale(float scale) {
    // Negative scales are accepted and reverse the pull; only non-finite ones are ignored.
    if (!std::isfinite(scale)) return;
    m_gravity_scale = scale;
    changed();
}

void rigid_body::set_freeze_position(bool x, bool y, bool z) {
    m_freeze_position = {x, y, z};
    changed();
}

void rigid_body::set_freeze_rotation(bool x, bool y, bool z) {
    m_freeze_rotation = {x, y, z};
    changed();
}

void rigid_body::set_continuous(bool on) {
    m_continuous = on;
    changed();
}

void rigid_body::set_can_sleep(bool can) {
    m_can_sleep = can;
    changed();
}

bool rigid_body::is_sleeping() const {
    const btRigidBody* n = native_body(*this, m_link.world ? m_link.world->m_impl.get() : nullptr);
    // A body without a native counterpart reports false, as does one that is kinematic or fixed.
    return n && m_kind == body_kind::dynamic && n->getActivationState() == ISLAND_SLEEPING;
}

void rigid_body::sleep() {
    btRigidBody* n = native_body(*this, m_link.world ? m_link.world->m_impl.get() : nullptr);
    if (!n || m_kind != body_kind::dynamic) return;
    // Velocities are zeroed in Bullet and in the fields alike, so the body does not resume its old
    // motion when it wakes.
    n->setLinearVelocity(btVector3(0, 0, 0));
    n->setAngularVelocity(btVector3(0, 0, 0));
    m_velocity = m_angular_velocity = vec3(0.0f);
    // Forced, so a body that may not sleep by itself still can be put to sleep.
    n->forceActivationState(ISLAND_SLEEPING);
}

void rigid_body::wake_up() {
    btRigidBody* n = native_body(*this, m_link.world ? m_link.world->m_impl.get() : nullptr);
    if (!n || m_kind != body_kind::dynamic) return;
    // Forced because Bullet's ordinary state change does not leave DISABLE_DEACTIVATION. Choosing
    // the state from m_can_sleep also restores the never-sleep setting that sleep() overrode.
    n->forceActivationState(m_can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    n->activate(true);
}

// --- collider ------------------------------------------------------------

collider::collider(const collider& o)
    : component(o),
      m_shape(o.m_shape),
      m_center(o.m_center),
      m_trigger(o.m_trigger),
      m_material(o.m_material) {}

void collider::on_enable() {
    if (physics_world* w = physics_world::of(owner_scene())) {
        if (w->m_impl) w->m_impl->add_collider(*this);
    }
}

void collider::on_disable() {
    if (m_link.world && m_link.world->m_impl) m_link.world->m_impl->remove_collider(*this);
    m_link.world = nullptr;
}

void collider::changed() {
    if (m_link.world) m_link.world->m_impl->collider_changed(*this);
}

void collider::set_center(const vec3& c) {
    if (!finite(c)) return;
    m_center = c;
    changed();
}

void collider::set_trigger(bool trigger) {
    // Without this return, setting the same value again would end and restart every current
    // overlap.
    if (trigger == m_trigger) return;
    m_trigger = trigger;
    if (m_link.world) {
        // A new home: the old entry's pairs end now, the new ones start next step.
        physics_world* w = m_link.world;
        // Removal comes before adding so the collider is never registered twice. The world is held
        // in a local, so the second call does not depend on what removal does to m_link.
        w->m_impl->remove_collider(*this);
        w->m_impl->add_collider(*this);
    }
}

void collider::set_material(const physics_material& m) {
    // Friction has no upper limit, so 1.5 is kept, while bounciness is cut to 1. Negative or
    // non-finite values become 0 in both.
    m_material.friction = std::isfinite(m.friction) ? std::max(m.friction, 0.0f) : 0.0f;
    m_material.bounciness = clamp_unit(m.bounciness);
    changed();
}

rigid_body* collider::attached_body() const {
    if (!m_link.world) return nullptr;
    const collider_state* cs = m_link.world->m_impl->state_of(*this);
    // A home of kind fixed_collider belongs to a static collider, so the answer is null there, as
    // it is before a home has been assigned.
    return cs && cs->home && cs->home->kind != entry_kind::fixed_collider ? cs->home->body : nullptr;
}

// Each axis is checked by itself: (-1, 2, NaN) becomes (0, 2, 0). This is done without a log,
// since checked_extent needs an owner to name and a collider may be built before it is added to an
// object.
box_collider::box_collider(const vec3& size, const vec3& center)
    : collider(collider_shape::box),
      m_size(std::isfinite(size.x) && size.x > 0.0f ? size.x : 0.0f,
             std::isfinite(size.y) && size.y > 0.0f ? size.y : 0.0f,
             std::isfinite(size.z) && size.z > 0.0f ? size.z : 0.0f) {
    // The link is still null here, so this stores the centre without notifying a world. A
    // non-finite centre leaves it at zero.
    set_center(center);
}

void box_collider::set_size(const vec3& size) {
    // owner() is evaluated even for good sizes, so call this once the collider is on an object;
    // before that, pass the size to the constructor.
    m_size = vec3(checked_extent(size.x, owner(), "size.x"), checked_extent(size.y, owner(), "size.y"),
                  checked_extent(size.z, owner(), "size.z"));
    changed();
}

sphere_collider::sphere_collider(float radius, const vec3& center)
    : collider(collider_shape::sphere), m_radius(std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f) {
    set_center(center);
}

void sphere_collider::set_radius(float radius) {
    m_radius = checked_extent(radius, owner(), "radius");
    changed();
}

capsule_collider::capsule_collider(float radius, float height, const vec3& center)
    : collider(collider_shape::capsule),
      m_radius(std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f),
      m_height(std::isfinite(height) ? std::max(height, 0.0f) : 0.0f) {
    set_center(center);
}

void capsule_collider::set_radius(float radius) {
    m_radius = checked_extent(radius, owner(), "radius");
    changed();
}

void capsule_collider::set_height(float height) {
    m_height = checked_extent(height, owner(), "height");
    changed();
}

// Copies both spans, so the caller's buffers may be freed afterwards. The checks are left to the
// other overload.
bool mesh_collider::set_mesh(std::span<const vec3> vertices, std::span<const uint32_t> indices) {
    auto mesh = std::make_shared<collision_mesh>();
    mesh->vertices.assign(vertices.begin(), vertices.end());
    mesh->indices.assign(indices.begin(), indices.end());
    return set_mesh(std::move(mesh));
}

bool mesh_collider::set_mesh(std::shared_ptr<const collision_mesh> mesh) {
    // A null mesh skips the checks and clears the current one.
    if (mesh) {
        const char* problem = nullptr;
        if (mesh->indices.size() % 3 != 0) problem = "index count is not a multiple of 3";
        for (const uint32_t i : mesh->indices) {
            // The first problem found is the one logged. With 3 vertices the valid indices are 0
            // to 2, so a 3 is refused.
            if (!problem && i >= mesh->vertices.size()) problem = "an index is out of range";
        }
        for (const vec3& v : mesh->vertices) {
            if (!problem && !finite(v)) problem = "a vertex is not finite";
        }
        if (problem) {
            log_error(cat("object '", owner().name(), "': mesh collider refused: ", problem));
            return false;
        }
    }
    // Reached only after every check has passed, so a refused mesh leaves the old one and its
    // native shape untouched.
    m_mesh = std::move(mesh);
    changed();
    return true;
}

}  // namespace platform
