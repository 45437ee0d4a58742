#pragma once
// A flat patch of terrain over a square grid of cells that a round brush
// raises and digs; ground dug deep enough disappears and leaves a hole.
// Each cell holds at most one vertex; every 2 x 2 block of cells whose four
// vertices exist is covered by two triangles. The model is plain data and
// the grid operations; DynamicTerrainEditor (dynamic_terrain_editor.h) puts
// it on an object's mesh and collider. Main thread only.
//
// Vertex indices are not cell positions once holes have been compacted
// away, so the model keeps a cell-to-vertex index grid beside the flags.

#include <cstdint>
#include <vector>

#include "platform/math.h"

struct grid_terrain_settings {
    int initialWidth = 32;   // cells along x
    int initialHeight = 32;  // cells along z
    float cellSize = 1.0f;
    float maxHeight = 10.0f;  // highest ground; a vertex dug to -0.5 x this is removed
    float brushRadius = 3.0f;
    float addStrength = 0.5f;     // per frame at the brush centre
    float removeStrength = 0.7f;  // per frame at the brush centre
    bool smoothBrush = true;
};

class grid_terrain {
public:
    grid_terrain_settings settings;

    std::vector<platform::vec3> vertices;  // local space; removed ones hold the sentinel
    std::vector<platform::vec2> uv;        // parallel to vertices
    std::vector<std::uint32_t> triangles;  // three per triangle
    std::vector<bool> vertexMap;           // currentWidth x currentHeight: the cell has a vertex
    int currentWidth = 0, currentHeight = 0;

    // The sentinel a removed vertex holds until the next full rebuild.
    static platform::vec3 removed_mark();
    static bool is_removed(const platform::vec3& v);

    void InitializeTerrain(int width, int height);
    // The cell a local position belongs to (nearest, halves to even); may lie outside the grid.
    glm::ivec2 cell_of(const platform::vec3& p) const;
    bool inside(int x, int z) const { return x >= 0 && z >= 0 && x < currentWidth && z < currentHeight; }
    bool has_vertex(int x, int z) const;
    // The index of the cell's vertex in `vertices`, or -1.
    int vertex_at(int x, int z) const;

    // True when a vertex was added (its cell had none).
    bool AddVertex(const platform::vec3& position);
    void RemoveVertex(int x, int z);
    void AddQuad(int x, int z);
    void TryAddTrianglesAround(int x, int z);
    void UpdateNeighborTriangles(int x, int z);
    void RemoveQuadTriangles(int x, int z);
    void RemoveTrianglesWithVertex(std::uint32_t vertex);
    // Drops removed vertices and the triangles that used them; rebuilds the map.
    void UpdateMesh();
    void RebuildVertexMap();

    // One frame of the brush at a local point: raising adds up to
    // `strength` at the centre, digging takes it away. True when vertices
    // were added or removed (the mesh was rebuilt), false when they only moved.
    bool EditTerrain(const platform::vec3& local_point, float strength, bool raising);

    int rebuilds() const { return m_rebuilds; }  // full rebuilds so far

private:
    int cell_index(int x, int z) const { return z * currentWidth + x; }
    std::vector<int> m_cell_vertex;  // parallel to vertexMap: index into vertices or -1
    int m_rebuilds = 0;
};
