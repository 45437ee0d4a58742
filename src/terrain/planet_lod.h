#pragma once
// planet_distance_lod: covers the ground around the viewer with terrain
// pieces (terrain_lod.h places them, the mesh generator builds them) and
// keeps a collision mesh under the viewer's ground point. Switched on and off
// by the planet body when the viewer enters or leaves the atmosphere.

#include <memory>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "terrain/terrain_lod.h"

class MeshGenerator;

struct ColliderData {
    std::vector<std::shared_ptr<const platform::collision_mesh>> meshes;
    platform::vec3 pos{0.0f};  // vertex mean of the meshes, planet-local
    platform::weak<platform::object> obj;
};

class planet_distance_lod final : public platform::component {
public:
    planet_distance_lod() = default;
    // Pieces own scene objects: a cloned planet makes its own.
    planet_distance_lod(const planet_distance_lod&) = delete;
    planet_distance_lod& operator=(const planet_distance_lod&) = delete;

    // The viewer; the planet body hands it its own. Left empty or gone
    // inactive, find_viewer looks for one once a second.
    platform::weak<platform::object> target;
    bool paint_details = false;
    terrain_lod_model lod;  // the pieces; settings hold the four distances
    platform::vec3 dir_to_target{0.0f};
    platform::vec3 pos_on_terrain{0.0f};
    platform::vec3 pos_on_sphere{0.0f};
    platform::weak<MeshGenerator> mesh_generator;
    platform::weak<platform::object> colliders_root;
    std::vector<ColliderData> colliders;
    float timer = 0.0f;
    // Ground kind written on the collision objects for footstep sounds.
    int ground_type = 0;

    // Finds the "colliders" child and the mesh generator below this object.
    void Init(float planet_size);
    void ForceLOD(bool l);
    void on_update(float dt) override;
    void on_destroy() override;

    void FindTarget(float dt);
    void PlanetLODUpdate();
    void ColliderCreator();
    void CreateCollider();
    void ClearPlanetDetails();

    // Collision objects made since creation (tests watch for runaway creation).
    std::uint64_t colliders_made = 0;

private:
    void make_piece_object(TerrainPiece& piece);
    void update_viewer_points();
};

// The world's viewer when nobody names one: the camera rig the floating
// origin keeps near the world origin, else the first active camera. Other
// cameras (a start-screen backdrop, the star map's) stand still in their
// own corner of the scene and must not pull the ground after them.
platform::object* find_viewer(const platform::scene& s);

// Marks a collision object with the ground kind of its planet.
class ground_material final : public platform::component {
public:
    int mat_type = 0;
};
