/*
 * Assembles a ship from its block record as a tree of scene objects. LoadSpaceship creates the
 * root at its pose, calls CreateShipPart for each block and grows one box in ship space from the
 * part bounds; the landing gear, markers and camera target are then placed from that box, so the
 * parts must come first. Meshes and shared materials belong to a ship_part_library component,
 * found or made by library, and renderers are handed plain pointers into it. It must therefore
 * live as long as the parts that draw from it.
 */
#include "ship/ship_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"
#include "ship/fast_move_effect.h"
#include "ship/part_mesh.h"
#include "ship/ship_weapons.h"
#include "ship/spaceship.h"

using platform::object;
using platform::vec3;
using platform::vec4;

namespace {

// The part meshes and the plain part material, made once per scene.
class ship_part_library final : public platform::component {
public:
    ship_part_library() = default;
    ship_part_library(const ship_part_library&) = delete;
    const ship_data_set* parts = nullptr;
    std::vector<std::unique_ptr<platform::mesh>> meshes;  // by ShipBlockType
    std::unique_ptr<platform::mesh> leg, flame, puff;
    std::unique_ptr<platform::material> plain, dark, fire;

    platform::mesh* mesh_of(const ship_part_template& t) {
        const size_t i = static_cast<size_t>(t.block_type);
        // Slots are indexed by block type, so type 7 on an empty list makes eight, seven of them
        // null. Growing moves the unique_ptrs but not the meshes, so pointers given out earlier
        // stay valid. The first template seen for a type fixes its mesh.
        if (meshes.size() <= i) meshes.resize(i + 1);
        if (!meshes[i]) meshes[i] = make_part_mesh(t);
        return meshes[i].get();
    }
};

ship_part_library& library(platform::scene& s, const ship_build_context& ctx) {
    // One library per data set: the cache is keyed by block type alone, and two sets may give the
    // same type different shapes.
    for (ship_part_library* l : s.find_all<ship_part_library>(true))
        if (l->parts == ctx.parts) return *l;
    auto& l = s.create("ship_part_library").add<ship_part_library>();
    l.parts = ctx.parts;
    l.leg = platform::mesh::make_cube(1.0f);
    // The flame: a cone pointing back along -z.
    {
        ship_part_template cone;
        cone.shape = part_shape::body;
        cone.size = {1.0f, 1.0f, 1.0f};
        cone.taper = 0.95f;
        cone.sides = 10;
        cone.color = cone.accent = {1.0f, 0.62f, 0.2f, 1.0f};
        l.flame = make_part_mesh(cone);
    }
    // Without the shader the material stays null, and the code that places parts then adds no
    // renderer. Materials come from the context that first creates the library; later contexts
    // reuse them.
    if (const platform::shader* lit = ctx.shaders ? ctx.shaders->find("Velmora/Lit") : nullptr) {
        l.plain = std::make_unique<platform::material>(*lit);
        l.dark = std::make_unique<platform::material>(*lit);
        l.dark->set_color("_Color", {0.25f, 0.26f, 0.28f, 1.0f});
    }
    if (const platform::shader* unlit = ctx.shaders ? ctx.shaders->find("Velmora/Unlit") : nullptr) {
        l.fire = std::make_unique<platform::material>(*unlit);
        l.fire->set_color("_Color", {1.0f, 0.7f, 0.3f, 1.0f});
    }
    return l;
}

platform::bounds transformed(const platform::bounds& b, const platform::mat4& m) {
    vec3 lo(1e30f), hi(-1e30f);
    // The bits of i choose the sign on each axis, giving the eight corners. All are needed because
    // a rotated box reaches further: half extents of 0.5 turned 45 degrees about y become 0.707 in
    // x and z.
    for (int i = 0; i < 8; ++i) {
        const vec3 c =
            b.center + b.extents * vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        const vec3 p = vec3(m * platform::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

platform::particle_emitter& effect(platform::scene& s, object& parent, const char* name, const vec4& colour) {
    object& o = s.create(name, &parent);
    auto& e = o.add<platform::particle_emitter>();
    e.emitting = false;
    e.start_color = colour;
    e.end_color = vec4(colour.r, colour.g, colour.b, 0.0f);
    e.additive = false;
    return e;
}

}  // namespace

platform::mesh* ShipPartMesh(platform::scene& s, const ship_part_template& t, const ship_build_context& ctx) {
    return ctx.parts ? library(s, ctx).mesh_of(t) : nullptr;
}

object* CreateShipPart(platform::scene& s, object& parent, const std::shared_ptr<SpaceshipBlock>& block,
                       const ship_build_context& ctx, std::string_view ship_name) {
    if (!block || !ctx.parts) return nullptr;
    const ship_part_template* t = ctx.parts->GetBlockByType(block->block_type);
    if (!t) {
        platform::log_warning(platform::cat("ship '", ship_name, "': block type ",
                                            static_cast<int>(block->block_type), " has no part; skipped"));
        return nullptr;
    }
    ship_part_library& lib = library(s, ctx);
    object& part = s.create(t->id, &parent);
    part.set_layer(k_layer_ship);
    if (block->trs) {
        const TRS& trs = *block->trs;
        part.set_local_position(trs.GetPos());
        // A near-zero or NaN rotation fails the test below and becomes identity, since normalising
        // it would not give a usable turn.
        const platform::quat q = trs.GetRot();
        part.set_local_rotation(glm::length(glm::vec4(q.x, q.y, q.z, q.w)) > 1e-6f
                                    ? glm::normalize(q)
                                    : platform::identity_rotation());
        vec3 sc = trs.GetScale();
        // Writing the test as !(x > 1e-3) also catches NaN, which fails the comparison; infinities
        // need the second check. Negative scales pass, as mirrored parts rely on them: (-1, 0, 2)
        // becomes (-1, 1, 2).
        for (int a = 0; a < 3; ++a)
            if (!(std::abs(sc[a]) > 1e-3f) || !std::isfinite(sc[a])) sc[a] = 1.0f;
        part.set_local_scale(sc);
    }
    auto& info = part.add<ship_part_info>();
    info.can_delete = t->can_delete;
    info.category = t->category;
    info.block_type = t->block_type;
    info.cost = t->cost;
    info.block = block;
    platform::mesh* m = lib.mesh_of(*t);
    const platform::bounds b = m->get_bounds();
    part.add<platform::box_collider>(b.extents * 2.0f, b.center);
    if (lib.plain) {
        auto& r = part.add<platform::mesh_renderer>();
        r.set_shared_mesh(m);
        if (block->color) {
            // A tinted part gets its own copy, because setting the colour on the shared material
            // would tint the untinted parts too.
            auto own = std::make_unique<platform::material>(*lib.plain);
            own->set_color("_Color", block->color->GetColor());
            r.set_material(std::move(own));
        } else {
            r.set_shared_material(lib.plain.get());
        }
    }
    return &part;
}

spaceship& LoadSpaceship(platform::scene& s, object* parent, const vec3& pos, const platform::quat& rot,
                         const std::shared_ptr<SpaceshipData>& data, const ship_build_context& ctx) {
    object& ship = s.create("spaceship", parent);
    ship.set_position_and_rotation(pos, rot);
    ship.set_layer(k_layer_ship);
    ship_part_library* lib = ctx.parts ? &library(s, ctx) : nullptr;

    object& mesh_root = s.create("mesh", &ship);
    mesh_root.set_layer(k_layer_ship);
    // Negative extents mark the box as empty, so the first part replaces it instead of being
    // merged with a false point at the origin.
    platform::bounds all{vec3(0.0f), vec3(-1.0f)};
    auto grow = [&all](const platform::bounds& b) {
        if (all.extents.x < 0.0f) {
            all = b;
            return;
        }
        const vec3 lo = glm::min(all.min(), b.min()), hi = glm::max(all.max(), b.max());
        all = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    };
    std::vector<std::pair<object*, const ship_part_template*>> engines;
    if (data && lib) {
        for (const std::shared_ptr<SpaceshipBlock>& block : data->blocks) {
            if (!block) continue;
            object* made = CreateShipPart(s, mesh_root, block, ctx, data->ship_name.value_or(""));
            if (!made) continue;
            object& part = *made;
            const ship_part_template* t = ctx.parts->GetBlockByType(block->block_type);
            const platform::bounds b = lib->mesh_of(*t)->get_bounds();
            // World to local times local to world cancels the ship's pose, so the box is the same
            // wherever the ship is made, while the part's own block transform stays in.
            grow(transformed(b, ship.world_to_local() * part.local_to_world()));
            if (t->shape == part_shape::tracer || t->shape == part_shape::turbine)
                engines.emplace_back(&part, t);
        }
    }
    // No part was placed: use a 3 unit cube standing on y = 0, so that the steps below have a size
    // to work from.
    if (all.extents.x < 0.0f) all = {vec3(0.0f, 1.5f, 0.0f), vec3(1.5f)};

    // Engine flames at every tracer's and turbine's rear.
    for (const auto& [part, t] : engines) {
        auto& tracer = part->add<ship_tracer>();
        object& fire = s.create("fire", part);
        fire.set_layer(k_layer_ship);
        fire.set_local_position(flame_point(*t) + vec3(0.0f, 0.0f, -t->size.z * 0.35f));
        // The flame mesh has its wide end at -z, so the negative z scale turns it round: wide at
        // the engine, narrow behind. With size.z 2 the centre is at -1.7 and the length 1.4, so it
        // runs from -1 to -2.4.
        fire.set_local_scale({t->size.x * 0.6f, t->size.y * 0.6f, -t->size.z * 0.7f});
        if (lib && lib->fire) {
            auto& r = fire.add<platform::mesh_renderer>();
            r.set_shared_mesh(lib->flame.get());
            r.set_shared_material(lib->fire.get());
        }
        auto& sparks = fire.add<platform::particle_emitter>();
        sparks.rate = 30.0f;
        sparks.lifetime = 0.35f;
        sparks.speed = 6.0f;
        sparks.start_size = t->size.x * 0.4f;
        sparks.end_size = 0.05f;
        sparks.start_color = {1.0f, 0.75f, 0.35f, 0.9f};
        sparks.end_color = {1.0f, 0.3f, 0.1f, 0.0f};
        fire.set_active(false);
        tracer.on = false;
    }

    // The landing gear: three legs from the hull's underside to the ground (y = 0).
    object& gear = s.create("chassis", &ship);
    gear.set_layer(k_layer_ship);
    const float bottom = all.min().y;
    // Legs are made only when the hull clears y = 0 in ship space; the fallback box has its bottom
    // at 0 and gets none.
    if (bottom > 0.05f && lib) {
        const vec3 feet[] = {{0.0f, 0.0f, all.center.z + all.extents.z * 0.55f},
                             {-all.extents.x * 0.3f - 0.6f, 0.0f, all.center.z - all.extents.z * 0.35f},
                             {all.extents.x * 0.3f + 0.6f, 0.0f, all.center.z - all.extents.z * 0.35f}};
        for (const vec3& f : feet) {
            object& leg = s.create("leg", &gear);
            leg.set_layer(k_layer_ship);
            // A unit cube scaled to bottom and centred at half of it spans the ground to the hull:
            // a bottom of 2 gives 0 to 2.
            leg.set_local_position({f.x, bottom * 0.5f, f.z});
            leg.set_local_scale({0.3f, bottom, 0.3f});
            object& foot = s.create("foot", &gear);
            foot.set_layer(k_layer_ship);
            foot.set_local_position({f.x, 0.1f, f.z});
            foot.set_local_scale({0.9f, 0.2f, 0.9f});
            if (lib->dark) {
                for (object* o : {&leg, &foot}) {
                    auto& r = o->add<platform::mesh_renderer>();
                    r.set_shared_mesh(lib->leg.get());
                    r.set_shared_material(lib->dark.get());
                }
            }
        }
    }
    gear.add<ship_chassis>();

    object& out = s.create("out_pos", &ship);
    out.set_local_position({all.max().x + 3.0f, 1.0f, all.center.z});
    object& weapon = s.create("weapon_pos", &ship);
    weapon.set_local_position({0.0f, all.center.y, all.max().z + 1.0f});
    weapon.add<weapon_pos>();
    // Twice the largest half extent, so the full longest side: extents of (3, 1, 5) give 10. The
    // streaks, the camera offsets and collision_dist scale with it; here the camera target sits
    // 4.5 above the centre and 11 behind the tail.
    const float size = std::max({all.extents.x, all.extents.y, all.extents.z}) * 2.0f;
    object& streaks = s.create("fast_move_effect", &ship);
    streaks.set_local_position({0.0f, all.center.y, all.center.z});
    auto& fx = streaks.add<fast_move_effect>();
    fx.size = size;
    // Build also deactivates the object, so the streaks stay hidden until Play.
    fx.Build(28);
    object& target = s.create("camera_target", &ship);
    target.set_local_position({0.0f, all.center.y + size * 0.45f, all.min().z - size * 1.1f});
    target.set_local_rotation(platform::euler(15.0f, 0.0f, 0.0f));

    auto& dust = effect(s, ship, "landing_effect", {0.75f, 0.68f, 0.55f, 0.6f});
    dust.rate = 40.0f;
    dust.lifetime = 1.2f;
    dust.speed = 6.0f;
    dust.spread_degrees = 80.0f;
    dust.start_size = 1.0f;
    dust.end_size = 4.0f;
    auto& atm = effect(s, ship, "amoshere_effect", {1.0f, 0.85f, 0.7f, 0.5f});
    atm.owner().set_local_position({0.0f, all.center.y, all.max().z + 2.0f});
    // Placed ahead of the nose and turned to face the tail; at 30 units a second for 0.5 seconds a
    // particle covers about 15 units.
    atm.owner().set_local_rotation(platform::look_rotation(-platform::k_forward));
    atm.rate = 60.0f;
    atm.lifetime = 0.5f;
    atm.speed = 30.0f;
    atm.spread_degrees = 30.0f;
    atm.start_size = 0.6f;
    atm.end_size = 0.1f;
    atm.additive = true;

    if (ctx.audio) {
        object& sound = s.create("engine_sound", &ship);
        auto& src = sound.add<platform::audio_source>(*ctx.audio);
        src.set_spatial(true);
        src.set_distances(5.0f, 300.0f);
    }

    auto& body = ship.add<platform::rigid_body>(10.0f, platform::body_kind::kinematic);
    body.set_use_gravity(false);
    body.set_continuous(true);
    body.set_damping(0.6f, 0.95f);
    body.set_can_sleep(false);

    // data may be null, which leaves a ship with the fallback size and no parts.
    auto& sp = ship.add<spaceship>();
    sp.ship_data = data;
    sp.flight.collision_dist = size;
    if (ctx.audio) sp.sounds = ship_sounds::make(*ctx.audio);
    return sp;
}
