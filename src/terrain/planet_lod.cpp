/*
 * Keeps a planet's close-up ground and collision following the viewer. Init ties the piece model
 * to the scene, so a piece it adds gets a mesh object and a piece it drops loses that object; it
 * has to run before the first update. Each frame with a usable viewer and details switched on, the
 * viewer's direction from the planet's centre is turned into one point on the base sphere, which
 * drives the pieces, and one on the terrain, which drives the colliders.
 */
#include "terrain/planet_lod.h"

#include "platform/render.h"
#include "terrain/mesh_generator.h"
#include "universe/coordinates_shifting.h"

using platform::vec3;

platform::object* find_viewer(const platform::scene& s) {
    if (const coordinates_shifting* origin = s.find_first<coordinates_shifting>(false)) {
        if (platform::object* rig = origin->target.get(); rig && rig->active_in_hierarchy()) return rig;
    }
    if (platform::camera* cam = s.find_first<platform::camera>(false)) return &cam->owner();
    return nullptr;
}

namespace {

// An inactive viewer counts as none, so a rig that is switched off starts a new search.
bool usable(const platform::weak<platform::object>& o) {
    return o && o->active_in_hierarchy();
}

}  // namespace

void planet_distance_lod::Init(float /*planet_size*/) {
    colliders_root = owner().find_child("colliders");
    if (!colliders_root) colliders_root = &owner_scene().create("colliders", &owner());
    mesh_generator = owner().get_in_children<MeshGenerator>(true);
    if (MeshGenerator* g = mesh_generator.get()) {
        // The shape's size is a diameter: size 200 gives a base radius of 100. The Init argument
        // plays no part.
        lod.base_radius = g->surface.shape.size * 0.5f;
        g->lod_man = this;
    }
    lod.on_create = [this](TerrainPiece& p) { make_piece_object(p); };
    lod.on_remove = [this](TerrainPiece& p) {
        if (platform::object* o = p.piece_object.get()) owner_scene().destroy(*o);
    };
}

void planet_distance_lod::make_piece_object(TerrainPiece& piece) {
    MeshGenerator* g = mesh_generator.get();
    platform::object* parent = g ? &g->owner() : &owner();
    platform::object& o = owner_scene().create("mesh", parent);
    o.set_layer(k_layer_terrain);
    piece.piece_object = &o;
    piece.obj = &o.add<platform::mesh_renderer>();
}

// A failed search resets the timer too, so the scene is searched at most once a second, and the
// old target stays when nothing is found.
void planet_distance_lod::FindTarget(float dt) {
    timer += dt;
    if (timer < 1.0f) return;
    timer = 0.0f;
    if (platform::object* v = find_viewer(owner_scene())) target = v;
}

void planet_distance_lod::update_viewer_points() {
    dir_to_target = target->position() - owner().position();
    const vec3 u = platform::normalized(dir_to_target);
    pos_on_sphere = u * lod.base_radius;
    if (MeshGenerator* g = mesh_generator.get()) pos_on_terrain = g->GetPointOnSphere(u, false);
}

void planet_distance_lod::on_update(float dt) {
    if (!usable(target)) {
        FindTarget(dt);
        return;
    }
    if (!paint_details) return;
    update_viewer_points();
    PlanetLODUpdate();
    ColliderCreator();
}

// Switching on without a viewer still leaves paint_details set, so on_update takes over once one
// appears. Colliders are left to the next on_update.
void planet_distance_lod::ForceLOD(bool l) {
    if (!l) {
        paint_details = false;
        ClearPlanetDetails();
        return;
    }
    paint_details = true;
    // A full second passes the timer's threshold whatever it holds, so the search happens now.
    if (!usable(target)) FindTarget(1.0f);
    if (!usable(target)) return;
    update_viewer_points();
    PlanetLODUpdate();
}

void planet_distance_lod::PlanetLODUpdate() {
    lod.PlanetLODUpdate(pos_on_sphere);
}

void planet_distance_lod::ColliderCreator() {
    std::vector<vec3> centres;
    centres.reserve(colliders.size());
    // Copied in list order, so step.index is also the index into colliders. Each call removes or
    // creates one collider at most, which spreads the work over frames.
    for (const ColliderData& c : colliders) centres.push_back(c.pos);
    const collider_step step = decide_collider_step(centres, pos_on_terrain, lod.settings.collider_dist);
    if (step.action == collider_step::kind::remove) {
        if (platform::object* o = colliders[step.index].obj.get()) owner_scene().destroy(*o);
        colliders.erase(colliders.begin() + std::ptrdiff_t(step.index));
    } else if (step.action == collider_step::kind::create) {
        CreateCollider();
    }
}

void planet_distance_lod::CreateCollider() {
    std::optional<collider_cut> cut =
        cut_collider(lod.terrain_pieces, pos_on_terrain, lod.settings.collider_dist);
    // Nothing built in reach yet, or only slivers without a whole triangle:
    // no object, so no empty collider with an undefined centre.
    if (!cut) return;
    platform::object* root = colliders_root.get();
    platform::object& o = owner_scene().create("Collider", root ? root : &owner());
    o.set_layer(k_layer_planet);
    o.add<ground_material>().mat_type = ground_type;
    ColliderData data;
    data.obj = &o;
    data.pos = cut->centre;
    for (cut_mesh& m : cut->meshes) {
        auto shared = std::make_shared<platform::collision_mesh>();
        shared->vertices = std::move(m.vertices);
        shared->indices = std::move(m.triangles);
        o.add<platform::mesh_collider>().set_mesh(shared);
        data.meshes.push_back(std::move(shared));
    }
    colliders.push_back(std::move(data));
    ++colliders_made;
}

void planet_distance_lod::ClearPlanetDetails() {
    // Objects go before the list is cleared, since the list holds the handles needed to destroy
    // them.
    for (size_t i = colliders.size(); i-- > 0;) {
        if (platform::object* o = colliders[i].obj.get()) owner_scene().destroy(*o);
    }
    colliders.clear();
    lod.ClearPlanetDetails();
}

void planet_distance_lod::on_destroy() {
    // The piece objects die with the scene graph; only forget them.
    lod.on_remove = nullptr;
    lod.terrain_pieces.clear();
    colliders.clear();
}
