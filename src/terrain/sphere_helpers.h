#pragma once
// Small self-contained terrain helpers a scene can use on their own: the
// latitude/longitude chunk spawner that covers a sphere round a moving
// object with curved patches, the mesh subdivider, two ways of bending flat
// grids onto a sphere, and three effects (a scrolling normal map, a
// camera-facing billboard, a laser line with one reflection). Each works on
// its own object; the mesh builders are plain functions for tests. Main
// thread only.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"

// --- chunk spawner --------------------------------------------------------------------------

// One curved patch of the sphere; the mesh is a plain function of its fields.
class PlanetChunk final : public platform::component {
public:
    int resolution = 10;      // vertices per side
    float chunkSize = 10.0f;  // half extent on the unit cube face
    float planetRadius = 100.0f;
    platform::vec3 localUp{0.0f, 1.0f, 0.0f};
    platform::vec3 axisA{1.0f, 0.0f, 0.0f};
    platform::vec3 axisB{0.0f, 0.0f, 1.0f};
    platform::material* material = nullptr;  // shared; the spawner's

    // Sets the axes from `up` and builds the mesh on a renderer of its own.
    void Initialize(const platform::vec3& up);
    void GenerateMesh();
};

// The chunk mesh: `resolution` x `resolution` vertices of
// unit(localUp + a axisA + b axisB) x radius, a and b from -size to size.
std::unique_ptr<platform::mesh> make_chunk_mesh(const platform::vec3& localUp, const platform::vec3& axisA,
                                                const platform::vec3& axisB, int resolution, float chunkSize,
                                                float planetRadius);

// A chunk to make: its key (whole degrees) and its centre.
struct chunk_place {
    std::pair<int, int> key;
    double lat = 0.0, lon = 0.0;  // degrees
};
// The chunks round a position (the sphere centred at the origin): the
// player's chunk snapped to the `step` grid and `lat_range` x `lon_range`
// on each side; longitudes wrap into [-180, 180), latitudes past a pole
// are left out. Same places, same keys, wherever the player stands in a
// chunk.
std::vector<chunk_place> chunks_around(const platform::vec3& position, float step, int lat_range,
                                       int lon_range);

class PlanetTerrainGenerator final : public platform::component {
public:
    platform::weak<platform::object> player;
    float chunkAngleStep = 10.0f;
    float planetRadius = 100.0f;
    int resolution = 10;
    float chunkSize = 10.0f;
    int latRange = 3, lonRange = 3;
    // Chunks made so far, never removed.
    std::map<std::pair<int, int>, platform::weak<platform::object>> activeChunks;
    platform::material* material = nullptr;  // shared by the chunks (the scene's)

    void on_update(float dt) override;
    void SpawnChunks();
};

// --- meshes ----------------------------------------------------------------------------------

// Each triangle to four through its edge midpoints (new vertices per
// triangle, after the input's), normals recomputed.
struct MeshSubdivader {
    static std::unique_ptr<platform::mesh> SubdivideMesh(const platform::mesh& input);
};

// A flat square in x/z facing +Y: `size` across, `segments` quads a side,
// uvs 0..1.
std::unique_ptr<platform::mesh> make_plane(float size = 10.0f, int segments = 10);

// Six planes scaled 0.1 on the faces of a unit cube, bent to `radius` from
// the origin at start.
class PlanesToSphere final : public platform::component {
public:
    float radius = 1.0f;
    platform::material* material = nullptr;  // shared by the planes (the scene's)
    void on_start() override;
};

// A 20 x 20 grid between four points (rows 0->1 and 3->2, columns
// between), not projected onto a sphere.
std::unique_ptr<platform::mesh> grid_between(const platform::vec3 (&corners)[4]);

class sphere_generator final : public platform::component {
public:
    platform::weak<platform::object> cornersq[4];
    void Gen();
};

// --- effects ----------------------------------------------------------------------------------

// Scrolls the renderer's "_BumpMap" by `speed` per second while it is visible.
class texture_mover final : public platform::component {
public:
    platform::vec2 speed{0.01f, 0.01f};
    float offcet = 0.0f;
    void on_update(float dt) override;
};

// Turns to face the camera every frame while its renderer is visible.
class bilboard_mesh final : public platform::component {
public:
    platform::weak<platform::camera> cam;  // found in the scene when missing
    bool rot = false;                      // visible this frame
    void on_late(float dt) override;
};

// A laser line along the object's forward axis with one reflection where it hits.
class reflect final : public platform::component {
public:
    std::vector<platform::vec3> poses;
    void on_update(float dt) override;
};
