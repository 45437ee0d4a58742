// Ray casts and sphere overlaps. Layer masks and the trigger policy apply per
// collider, so a body whose parts sit on different layers is filtered part by
// part: compound hits are re-tested against each part.

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/physics_native.h"

namespace platform {

namespace {

// Answers ray, sphere-sweep and sphere-overlap queries against the native Bullet world and turns
// the results back into colliders, objects and bodies. Each public query rejects unusable input,
// opens a world_call, flushes the world, then lets a collector callback gather entries from
// Bullet. Rays take two passes: cast runs the broadphase pass through ray_collector, then tests
// the shaped parts of the bodies it found one at a time. Overlaps also take two, a box test for
// candidates and an exact contact test per collider. Ray hits are sorted by fraction and overlaps
// by registration order, so results do not depend on Bullet's traversal order.
bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The layer is read from the collider's object at query time, so nothing about it is cached in the
// native state.
bool layer_ok(const collider_state& cs, layer_mask mask) {
    return (layer_bit(cs.target().layer()) & mask) != 0;
}

// The fraction runs from 0 at the ray's start to 1 at its end, and the normal is in world space.
// Both passes of a cast fill the same record, so their hits can be sorted together.
struct ray_hit_record {
    collider_state* cs = nullptr;
    entry* e = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};
};

// First pass over the broadphase: single-collider entries are final hits,
// bodies are only candidates for the per-part pass.
struct ray_collector final : btCollisionWorld::RayResultCallback {
    layer_mask mask = k_all_layers;
    trigger_policy triggers = trigger_policy::collide;
    bool nearest_only = false;
    std::vector<ray_hit_record> hits;
    std::vector<entry*> bodies;

    // Replaces Bullet's own group and mask test for this query. A body passes if at least one of
    // its shaped parts is on a wanted layer; a body with no such parts has an empty list, for
    // which any_of is false.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const entry* e = world_impl::entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e) return false;
        if (e->kind == entry_kind::trigger && triggers == trigger_policy::ignore) return false;
        const auto& list = e->kind == entry_kind::body ? e->children : e->colliders;
        return std::any_of(list.begin(), list.end(),
                           [&](const collider_state* cs) { return layer_ok(*cs, mask); });
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        entry* e = world_impl::entry_of(r.m_collisionObject);
        if (e->kind == entry_kind::body) {
            if (std::find(bodies.begin(), bodies.end(), e) == bodies.end()) bodies.push_back(e);
            // Returning the fraction unchanged keeps the ray at its current length. The part that
            // was hit may be on an unwanted layer, so it must not hide anything behind it.
            return m_closestHitFraction;
        }
        const btVector3 n = normal_in_world
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // One entry can report several hits, as a mesh does for each triangle the ray crosses.
        // They collapse into one record holding the nearest: fractions 0.6 then 0.4 leave a single
        // hit at 0.4 with the second normal.
        auto it = std::find_if(hits.begin(), hits.end(), [&](const ray_hit_record& h) { return h.e == e; });
        if (it == hits.end()) {
            hits.push_back({e->colliders.front(), e, r.m_hitFraction, n});
        } else if (r.m_hitFraction < it->fraction) {
            it->fraction = r.m_hitFraction;
            it->normal = n;
        }
        // In nearest mode the ray is shortened to this hit, so Bullet can skip whatever lies
        // further on. Otherwise the fraction stays as it was and hits behind this one are still
        // reported.
        if (nearest_only) m_closestHitFraction = r.m_hitFraction;
        return nearest_only ? r.m_hitFraction : m_closestHitFraction;
    }
};

struct aabb_collector final : btBroadphaseAabbCallback {
    std::vector<entry*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        if (entry* e = world_impl::entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            found.push_back(e);
        // Returning true keeps the broadphase walk going, so the candidates are not cut short at
        // the first one.
        return true;
    }
};

struct touch_probe final : btCollisionWorld::ContactResultCallback {
    bool touched = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Only touching or penetrating points count: a distance of 0 is a touch, a positive one is
        // a gap.
        if (cp.getDistance() <= 0) touched = true;
        return 0;
    }
};

std::vector<raycast_hit> cast(world_impl& w, const vec3& origin, const vec3& direction, float max_distance,
                              layer_mask mask, trigger_policy triggers, bool nearest_only) {
    std::vector<raycast_hit> out;
    const vec3 dir = normalized(direction);
    // Writing the test as a negated comparison also rejects a NaN distance. An infinite distance
    // passes and is cut to k_max_ray_distance below.
    if (!finite(origin) || !finite(direction) || dir == vec3(0.0f) || !(max_distance > 0.0f)) return out;
    const float length = std::min(max_distance, k_max_ray_distance);
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + dir * length);

    ray_collector rc;
    rc.mask = mask;
    rc.triggers = triggers;
    rc.nearest_only = nearest_only;
    w.bt->rayTest(from, to, rc);

    btTransform from_t = btTransform::getIdentity(), to_t = btTransform::getIdentity();
    from_t.setOrigin(from);
    to_t.setOrigin(to);
    for (entry* e : rc.bodies) {
        for (collider_state* cs : e->children) {
            if (!layer_ok(*cs, mask)) continue;
            btCollisionWorld::ClosestRayResultCallback one(from, to);
            // Starts the part's test at the best fraction so far, so a part further away than a
            // known hit reports nothing.
            if (nearest_only) one.m_closestHitFraction = rc.m_closestHitFraction;
            // Tests the part's own shape instead of the compound, which tells exactly which
            // collider was hit. The body's pose times the part's local pose gives the part's world
            // pose.
            btCollisionWorld::rayTestSingle(from_t, to_t, e->native.get(), cs->built.shape.get(),
                                            e->native->getWorldTransform() * cs->local, one);
            if (!one.hasHit()) continue;
            rc.hits.push_back({cs, e, one.m_closestHitFraction, one.m_hitNormalWorld});
            if (nearest_only)
                rc.m_closestHitFraction = std::min(rc.m_closestHitFraction, one.m_closestHitFraction);
        }
    }
    // Equal fractions fall back to registration order, which keeps the order of tied hits stable.
    std::sort(rc.hits.begin(), rc.hits.end(), [](const ray_hit_record& a, const ray_hit_record& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.cs->order < b.cs->order;
    });
    // Nearest mode can still collect several records, because a far hit may be found before a
    // nearer one. After the sort the first is the one to keep.
    if (nearest_only && rc.hits.size() > 1) rc.hits.resize(1);
    for (const ray_hit_record& h : rc.hits) {
        raycast_hit hit;
        hit.hit_collider = h.cs->owner;
        hit.target = &h.cs->target();
        // Null for a fixed collider; a trigger placed on a body reports that body.
        hit.body = h.e->body;
        // Fractions are relative to the clamped length, not to max_distance. With a length of 50,
        // a fraction of 0.25 gives a distance of 12.5.
        hit.distance = float(h.fraction) * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = normalized(from_bt(h.normal));
        out.push_back(hit);
    }
    return out;
}

}  // namespace

std::optional<raycast_hit> physics_world::raycast(const vec3& origin, const vec3& direction,
                                                  float max_distance, layer_mask mask,
                                                  trigger_policy triggers) {
    if (!m_impl) return std::nullopt;
    // Events queued during the query go out when this guard is destroyed, provided no outer world
    // call is running. The return value has been built by then.
    world_call call(*m_impl);
    m_impl->flush();
    std::vector<raycast_hit> hits = cast(*m_impl, origin, direction, max_distance, mask, triggers, true);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

// Gives at most one hit per collider, nearest first, so a body with three parts on the ray can
// appear three times. Without a world the result is empty.
std::vector<raycast_hit> physics_world::raycast_all(const vec3& origin, const vec3& direction,
                                                    float max_distance, layer_mask mask,
                                                    trigger_policy triggers) {
    if (!m_impl) return {};
    world_call call(*m_impl);
    m_impl->flush();
    return cast(*m_impl, origin, direction, max_distance, mask, triggers, false);
}

namespace {

struct sweep_collector final : btCollisionWorld::ClosestConvexResultCallback {
    layer_mask mask = k_all_layers;
    trigger_policy triggers = trigger_policy::collide;
    sweep_collector(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}

    // Applies the same entry filter as the ray's first pass; the base class then keeps the closest
    // hit among the entries let through.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const entry* e = world_impl::entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e) return false;
        if (e->kind == entry_kind::trigger && triggers == trigger_policy::ignore) return false;
        const auto& list = e->kind == entry_kind::body ? e->children : e->colliders;
        return std::any_of(list.begin(), list.end(),
                           [&](const collider_state* cs) { return layer_ok(*cs, mask); });
    }
};

}  // namespace

std::optional<raycast_hit> physics_world::sphere_cast(const vec3& origin, float radius, const vec3& direction,
                                                      float max_distance, layer_mask mask,
                                                      trigger_policy triggers) {
    const vec3 dir = normalized(direction);
    if (!m_impl || !finite(origin) || !finite(direction) || dir == vec3(0.0f) || !(max_distance > 0.0f) ||
        !(radius > 0.0f) || !std::isfinite(radius))
        return std::nullopt;
    world_call call(*m_impl);
    world_impl& w = *m_impl;
    w.flush();
    const float length = std::min(max_distance, k_max_ray_distance);
    const btVector3 from = to_bt(origin), to = to_bt(origin + dir * length);
    btSphereShape sphere(radius);
    sweep_collector sc(from, to);
    sc.mask = mask;
    sc.triggers = triggers;
    w.bt->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                          btTransform(btQuaternion::getIdentity(), to), sc);
    if (!sc.hasHit()) return std::nullopt;
    entry* e = world_impl::entry_of(sc.m_hitCollisionObject);
    if (!e) return std::nullopt;
    const auto& parts = e->kind == entry_kind::body ? e->children : e->colliders;
    const auto part = std::find_if(parts.begin(), parts.end(),
                                   [&](const collider_state* cs) { return layer_ok(*cs, mask); });
    if (part == parts.end()) return std::nullopt;
    raycast_hit hit;
    hit.hit_collider = (*part)->owner;
    hit.target = &(*part)->target();
    hit.body = e->body;
    // This is how far the sphere's centre travels, not the distance to the contact point. A sphere
    // of radius 1 sent straight at a wall 10 away stops after about 9, while hit.point lies on the
    // wall.
    hit.distance = float(sc.m_closestHitFraction) * length;
    hit.point = from_bt(sc.m_hitPointWorld);
    hit.normal = normalized(from_bt(sc.m_hitNormalWorld));
    return hit;
}

std::vector<object*> physics_world::overlap_sphere(const vec3& center, float radius, layer_mask mask,
                                                   trigger_policy triggers) {
    std::vector<object*> out;
    if (!m_impl || !finite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return out;
    world_call call(*m_impl);
    world_impl& w = *m_impl;
    w.flush();

    btSphereShape sphere(radius);
    // The probe never joins the world. contactPairTest takes both objects directly, so locals that
    // die with this call are enough.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    aabb_collector boxes;
    // The box only narrows the candidates, since its corners reach beyond the sphere. For radius
    // 1, a point offset by 0.9 on each axis is inside the box but about 1.56 from the centre.
    w.broadphase->aabbTest(to_bt(center - vec3(radius)), to_bt(center + vec3(radius)), boxes);

    std::vector<collider_state*> touched;
    for (entry* e : boxes.found) {
        if (e->kind == entry_kind::trigger && triggers == trigger_policy::ignore) continue;
        const bool compound = e->kind == entry_kind::body;
        for (collider_state* cs : compound ? e->children : e->colliders) {
            // A loose entry's collider may have no shape, for example an empty mesh, and then it
            // cannot touch anything.
            if (!cs->built.shape || !layer_ok(*cs, mask)) continue;
            btCollisionObject part;
            part.setCollisionShape(cs->built.shape.get());
            // A body's native pose is the body's own, so the part's local pose is applied on top.
            // A loose entry's native pose is already that of its collider.
            part.setWorldTransform(compound ? e->native->getWorldTransform() * cs->local
                                            : e->native->getWorldTransform());
            touch_probe result;
            w.bt->contactPairTest(&probe, &part, result);
            if (result.touched) touched.push_back(cs);
        }
    }
    // Broadphase order is arbitrary; sorting by registration makes the returned list repeatable.
    std::sort(touched.begin(), touched.end(),
              [](const collider_state* a, const collider_state* b) { return a->order < b->order; });
    for (collider_state* cs : touched) {
        // An object with several touched colliders is listed once, at the place of its earliest
        // registered one. It is the collider's own object, not the body's.
        object* o = &cs->target();
        if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    return out;
}

}  // namespace platform
