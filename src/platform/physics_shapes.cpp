// Native shapes built from colliders with their objects' world scale, and the
// pose sync between objects and native bodies.

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/physics_native.h"

namespace platform {

namespace {

// Builds each collider's Bullet shape with the object's world scale baked in, and carries object
// poses over to the native bodies and loose entries. sync_poses compares pose versions to find
// what moved, then either updates poses in place or, when a scale or parent changed, sets dirty
// flags that leave the work to a rebuild. build_shape clears a collider's shape flag and records
// the scale it used, which is what later syncs compare against.
bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The tolerance grows with the scale, so rounding on large objects does not force rebuilds: it is
// 1e-5 up to scale 1 and 1e-3 at scale 100.
bool scale_moved(const vec3& built, const vec3& now) {
    const vec3 d = glm::abs(now - built);
    const float tolerance =
        1e-5f * std::max(1.0f, std::max({std::abs(now.x), std::abs(now.y), std::abs(now.z)}));
    return d.x > tolerance || d.y > tolerance || d.z > tolerance;
}

bool transform_moved(const btTransform& a, const btTransform& b) {
    const btScalar e = btScalar(1e-5);
    if ((a.getOrigin() - b.getOrigin()).length2() > e * e) return true;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    // q and -q are the same rotation, hence the absolute value of the dot product. The dot is the
    // cosine of half the angle between them, so a turn under roughly half a degree counts as
    // unmoved.
    return std::abs(std::abs(qa.dot(qb)) - btScalar(1)) > e;
}

}  // namespace

btTransform world_impl::object_pose(const object& o) {
    return to_bt(o.position(), o.rotation());
}

btTransform world_impl::collider_pose(const collider_state& cs) const {
    const object& o = cs.target();
    // Meshes carry their offset in their vertices; primitives sit at their
    // centre, which mirrors with the object.
    const vec3 p =
        cs.owner->shape() == collider_shape::mesh ? o.position() : o.transform_point(cs.owner->center());
    return to_bt(p, o.rotation());
}

void world_impl::build_shape(collider_state& cs) {
    cs.shape_dirty = false;
    // Frees the old shape and the arrays it reads, so a shape still used by a compound has to be
    // moved out to the entry's parked list before this runs.
    cs.built = {};
    const vec3 s = cs.target().lossy_scale();
    cs.built_scale = s;
    if (!finite(s)) return;
    // Extents must be positive even when the object is mirrored; only mesh vertices use the signed
    // scale.
    const vec3 a = glm::abs(s);
    built_shape& out = cs.built;
    switch (cs.owner->shape()) {
        case collider_shape::box: {
            const vec3 half = static_cast<const box_collider&>(*cs.owner).size() * a * 0.5f;
            // Only a box with no extent on any axis is dropped; a flat one is still built.
            if (half == vec3(0.0f)) return;
            out.shape = std::make_unique<btBoxShape>(to_bt(half));
            break;
        }
        case collider_shape::sphere: {
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 3, 2) becomes 1.5.
            const float r =
                static_cast<const sphere_collider&>(*cs.owner).radius() * std::max({a.x, a.y, a.z});
            if (!(r > 0.0f)) return;
            out.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case collider_shape::capsule: {
            const auto& c = static_cast<const capsule_collider&>(*cs.owner);
            const float r = c.radius() * std::max(a.x, a.z);
            if (!(r > 0.0f)) return;
            // The collider's height includes both caps, while Bullet wants only the straight part
            // between them. Radius 0.5 and height 2 at scale (2, 3, 1) give r = 1 and 6 - 2 = 4. A
            // capsule shorter than its caps gets 0 and acts as a sphere.
            const float straight = std::max(c.height() * a.y - 2.0f * r, 0.0f);
            out.shape = std::make_unique<btCapsuleShape>(r, straight);
            break;
        }
        case collider_shape::mesh: {
            const std::shared_ptr<const collision_mesh>& mesh =
                static_cast<const mesh_collider&>(*cs.owner).mesh();
            if (!mesh || mesh->indices.size() < 3 || mesh->vertices.empty()) return;
            out.vertices.reserve(mesh->vertices.size());
            for (const vec3& v : mesh->vertices) out.vertices.push_back(to_bt(v * s));
            out.indices.assign(mesh->indices.begin(), mesh->indices.end());
            // A mirror turns the faces inside out; swapping two corners turns them back.
            if (s.x * s.y * s.z < 0.0f) {
                // An odd number of negative axes makes the product negative, and (0, 1, 2) becomes
                // (0, 2, 1). Two negative axes amount to a rotation and need no swap.
                for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
                    std::swap(out.indices[i + 1], out.indices[i + 2]);
            }
            // Bullet keeps these pointers and does not copy the data, so both vectors must stay
            // alive and unresized as long as the shape does. The division drops an incomplete last
            // triangle: 7 indices make 2 triangles.
            out.triangles = std::make_unique<btTriangleIndexVertexArray>(
                int(out.indices.size() / 3), out.indices.data(), int(3 * sizeof(int)),
                int(out.vertices.size()), const_cast<btScalar*>(&out.vertices[0][0]), int(sizeof(btVector3)));
            out.shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true, true);
            break;
        }
        case collider_shape::count:
            break;
    }
}

void world_impl::sync_poses() {
    for (auto& bs : bodies) {
        entry& e = *bs->home;
        rigid_body& rb = *bs->owner;
        object& o = rb.owner();
        btRigidBody& r = *e.rigid();
        bool moved = false;
        if (rb.m_move_position || rb.m_move_rotation) {
            // A request may set only position or only rotation; the other half comes from the
            // object's current pose.
            const vec3 p = rb.m_move_position.value_or(o.position());
            const quat q = rb.m_move_rotation.value_or(o.rotation());
            rb.m_move_position.reset();
            rb.m_move_rotation.reset();
            o.set_position_and_rotation(p, q);
            r.setWorldTransform(to_bt(p, q));
            // A kinematic body keeps its old interpolation pose, so the step
            // gives it the velocity of the sweep and it pushes what it meets.
            if (rb.kind() != body_kind::kinematic) r.setInterpolationWorldTransform(r.getWorldTransform());
            moved = true;
        } else if (o.pose_version() != e.pose_seen) {
            r.setWorldTransform(object_pose(o));
            // Moving the interpolation pose as well makes this a teleport, with no velocity
            // derived from the jump.
            r.setInterpolationWorldTransform(r.getWorldTransform());
            moved = true;
        }
        if (moved) {
            // Recorded after the object was written, so the next sync does not mistake our own
            // write for a new move.
            e.pose_seen = o.pose_version();
            r.activate(true);
            if (e.in_world) bt->updateSingleAabb(&r);
        }
        bool compound_moved = false;
        for (collider_state* cs : e.colliders) {
            const object& t = cs->target();
            const uint64_t v = t.pose_version();
            if (v == cs->pose_seen) continue;
            cs->pose_seen = v;
            // A new parent may put the collider under a different body, so its placement has to be
            // worked out again.
            if (t.parent() != cs->parent_seen) structure_dirty = placement_dirty = true;
            if (scale_moved(cs->built_scale, t.lossy_scale())) {
                cs->shape_dirty = true;
                structure_dirty = true;
                continue;
            }
            // The position in children is also the compound's child index. A collider missing from
            // it has no shape to move.
            const auto it = std::find(e.children.begin(), e.children.end(), cs);
            if (it == e.children.end()) continue;
            // Expresses the collider in the body's frame: with no rotation, a body at x = 10 and a
            // collider at x = 12 give a local x of 2. If both moved together the result is
            // unchanged and the compound is left alone.
            const btTransform local = r.getWorldTransform().inverse() * collider_pose(*cs);
            if (!transform_moved(local, cs->local)) continue;
            cs->local = local;
            // Passing false puts off the bounds update, so it runs once after the loop instead of
            // once per child.
            e.compound->updateChildTransform(int(it - e.children.begin()), local, false);
            compound_moved = true;
        }
        if (compound_moved) {
            // The compound's own bounds must be refreshed first, because the world box is computed
            // from them.
            e.compound->recalculateLocalAabb();
            if (e.in_world) bt->updateSingleAabb(&r);
        }
    }
    for (auto& e : loose) {
        collider_state& cs = *e->colliders.front();
        const object& t = cs.target();
        const uint64_t v = t.pose_version();
        if (v == cs.pose_seen) continue;
        cs.pose_seen = v;
        if (t.parent() != cs.parent_seen) structure_dirty = placement_dirty = true;
        if (scale_moved(cs.built_scale, t.lossy_scale())) {
            cs.shape_dirty = true;  // the rebuild places it too
            structure_dirty = true;
            continue;
        }
        // A loose entry has no compound, so its collider's world pose goes straight onto the
        // native object.
        e->native->setWorldTransform(collider_pose(cs));
        e->native->setInterpolationWorldTransform(e->native->getWorldTransform());
        if (e->in_world) bt->updateSingleAabb(e->native.get());
    }
}

}  // namespace platform
