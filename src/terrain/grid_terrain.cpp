/*
 * Keeps a patch of ground as one vertex per grid cell and two triangles per quad of four
 * neighbouring cells, and raises, lowers or pierces it under a brush. vertexMap and m_cell_vertex
 * lead from a cell to its vertex, while cell_of leads back from a position. Removing a vertex only
 * marks it, so indices hold still during an edit; UpdateMesh then drops the marked ones, renumbers
 * the triangles and rebuilds both maps. Until it has run, the vertex list may contain marks that
 * must not reach a mesh.
 */
#include "terrain/grid_terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::vec2;
using platform::vec3;

vec3 grid_terrain::removed_mark() {
    return vec3(-std::numeric_limits<float>::infinity());
}

// x alone decides, since edits change only y and so can neither make nor undo a mark. Test this
// before cell_of: converting an infinite value to int is undefined.
bool grid_terrain::is_removed(const vec3& v) {
    return std::isinf(v.x) && v.x < 0.0f;
}

glm::ivec2 grid_terrain::cell_of(const vec3& p) const {
    // nearbyint rounds halves to even in the default rounding mode.
    const float cs = settings.cellSize > 0.0f ? settings.cellSize : 1.0f;
    return {int(std::nearbyint(p.x / cs)), int(std::nearbyint(p.z / cs))};
}

// The bounds test must come first, as it guards the index; callers may therefore ask about cells
// beyond the edge.
bool grid_terrain::has_vertex(int x, int z) const {
    return inside(x, z) && vertexMap[std::size_t(cell_index(x, z))];
}

int grid_terrain::vertex_at(int x, int z) const {
    return has_vertex(x, z) ? m_cell_vertex[std::size_t(cell_index(x, z))] : -1;
}

void grid_terrain::InitializeTerrain(int width, int height) {
    currentWidth = std::max(width, 0);
    currentHeight = std::max(height, 0);
    vertices.clear();
    uv.clear();
    triangles.clear();
    const auto cells = std::size_t(currentWidth) * std::size_t(currentHeight);
    vertexMap.assign(cells, false);
    m_cell_vertex.assign(cells, -1);
    for (int x = 0; x < currentWidth; ++x)
        for (int z = 0; z < currentHeight; ++z)
            AddVertex(vec3(float(x) * settings.cellSize, 0.0f, float(z) * settings.cellSize));
    // AddVertex has already built each quad when its fourth corner arrived. Going over them again
    // makes no duplicates, because AddQuad clears a quad before filling it. A 3 by 3 patch ends
    // with 9 vertices, 4 quads and 24 indices.
    for (int x = 0; x + 1 < currentWidth; ++x)
        for (int z = 0; z + 1 < currentHeight; ++z) AddQuad(x, z);
    UpdateMesh();
}

// Refuses a position outside the patch or in an occupied cell, so a cell never owns two vertices.
// A cell emptied by RemoveVertex can be filled again.
bool grid_terrain::AddVertex(const vec3& position) {
    const glm::ivec2 c = cell_of(position);
    if (!inside(c.x, c.y) || has_vertex(c.x, c.y)) return false;
    // Taken before the push, the size is the index the new vertex will get.
    m_cell_vertex[std::size_t(cell_index(c.x, c.y))] = int(vertices.size());
    vertices.push_back(position);
    // Real division: the cell's share of the patch, 0 at one edge.
    uv.emplace_back(float(c.x) / float(currentWidth), float(c.y) / float(currentHeight));
    vertexMap[std::size_t(cell_index(c.x, c.y))] = true;
    TryAddTrianglesAround(c.x, c.y);
    return true;
}

// A vertex is a corner of up to four quads, each named by its lowest x and z. For (2, 3) they are
// (1, 2), (2, 2), (1, 3) and (2, 3).
void grid_terrain::TryAddTrianglesAround(int x, int z) {
    const glm::ivec2 quads[] = {{x - 1, z - 1}, {x, z - 1}, {x - 1, z}, {x, z}};
    for (const glm::ivec2 q : quads) {
        if (!inside(q.x, q.y) || !inside(q.x + 1, q.y + 1)) continue;
        if (has_vertex(q.x, q.y) && has_vertex(q.x + 1, q.y) && has_vertex(q.x, q.y + 1) &&
            has_vertex(q.x + 1, q.y + 1))
            AddQuad(q.x, q.y);
    }
}

void grid_terrain::AddQuad(int x, int z) {
    const int bl = vertex_at(x, z), br = vertex_at(x + 1, z), tl = vertex_at(x, z + 1),
              tr = vertex_at(x + 1, z + 1);
    for (const int v : {bl, br, tl, tr})
        if (v < 0 || is_removed(vertices[std::size_t(v)])) return;
    RemoveQuadTriangles(x, z);
    // This corner order makes both triangles face up: on a flat quad, the cross product of their
    // edges points along +y. Changing it would flip the normals.
    for (const int v : {bl, tl, br, br, tl, tr}) triangles.push_back(std::uint32_t(v));
}

// Matches triangles by the cells of their corners, not by index. A neighbouring quad shares at
// most two corners with this one, so its triangles stay.
void grid_terrain::RemoveQuadTriangles(int x, int z) {
    auto in_quad = [&](std::uint32_t v) {
        const vec3& p = vertices[v];
        if (is_removed(p)) return false;
        const glm::ivec2 c = cell_of(p);
        return (c.x == x || c.x == x + 1) && (c.y == z || c.y == z + 1);
    };
    std::vector<std::uint32_t> kept;
    kept.reserve(triangles.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        if (!(in_quad(triangles[i]) && in_quad(triangles[i + 1]) && in_quad(triangles[i + 2])))
            kept.insert(kept.end(), triangles.begin() + std::ptrdiff_t(i),
                        triangles.begin() + std::ptrdiff_t(i + 3));
    triangles = std::move(kept);
}

void grid_terrain::RemoveTrianglesWithVertex(std::uint32_t vertex) {
    std::vector<std::uint32_t> kept;
    kept.reserve(triangles.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        if (triangles[i] != vertex && triangles[i + 1] != vertex && triangles[i + 2] != vertex)
            kept.insert(kept.end(), triangles.begin() + std::ptrdiff_t(i),
                        triangles.begin() + std::ptrdiff_t(i + 3));
    triangles = std::move(kept);
}

void grid_terrain::RemoveVertex(int x, int z) {
    const int v = vertex_at(x, z);
    if (v < 0) return;
    RemoveTrianglesWithVertex(std::uint32_t(v));
    // A quad's first triangle skips its top-right corner and its second the
    // bottom-left: without this the quads below-left and above-right of the
    // hole would keep half of themselves.
    for (const glm::ivec2 q : {glm::ivec2(x - 1, z - 1), glm::ivec2(x, z)})
        if (inside(q.x, q.y)) RemoveQuadTriangles(q.x, q.y);
    // Mark the vertex only after the quads are cleared: RemoveQuadTriangles ignores marked corners
    // and would no longer recognise their triangles.
    vertices[std::size_t(v)] = removed_mark();
    vertexMap[std::size_t(cell_index(x, z))] = false;
    m_cell_vertex[std::size_t(cell_index(x, z))] = -1;
    // Fills the intact quads around the hole again; those touching it are skipped because
    // has_vertex is now false there.
    UpdateNeighborTriangles(x, z);
}

void grid_terrain::UpdateNeighborTriangles(int x, int z) {
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dz != 0) && inside(x + dx, z + dz)) TryAddTrianglesAround(x + dx, z + dz);
}

void grid_terrain::UpdateMesh() {
    // Maps old indices to new ones, with -1 for dropped vertices. If vertex 1 of 4 is marked, the
    // table reads 0, -1, 1, 2.
    std::vector<int> new_index(vertices.size(), -1);
    std::vector<vec3> kept_vertices;
    std::vector<vec2> kept_uv;
    kept_vertices.reserve(vertices.size());
    kept_uv.reserve(uv.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (is_removed(vertices[i])) continue;
        new_index[i] = int(kept_vertices.size());
        kept_vertices.push_back(vertices[i]);
        kept_uv.push_back(uv[i]);
    }
    // A triangle that names a dropped vertex goes whole: leaving out single
    // indices would shift every later triangle out of its triple.
    std::vector<std::uint32_t> kept_triangles;
    kept_triangles.reserve(triangles.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = new_index[triangles[i]], b = new_index[triangles[i + 1]],
                  c = new_index[triangles[i + 2]];
        if (a < 0 || b < 0 || c < 0) continue;
        kept_triangles.insert(kept_triangles.end(), {std::uint32_t(a), std::uint32_t(b), std::uint32_t(c)});
    }
    vertices = std::move(kept_vertices);
    uv = std::move(kept_uv);
    triangles = std::move(kept_triangles);
    // The compaction shifted the indices, so the cell maps must be rebuilt from the new list
    // before the next lookup.
    RebuildVertexMap();
    ++m_rebuilds;
}

void grid_terrain::RebuildVertexMap() {
    std::fill(vertexMap.begin(), vertexMap.end(), false);
    std::fill(m_cell_vertex.begin(), m_cell_vertex.end(), -1);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::ivec2 c = cell_of(vertices[i]);
        if (!inside(c.x, c.y)) continue;
        vertexMap[std::size_t(cell_index(c.x, c.y))] = true;
        m_cell_vertex[std::size_t(cell_index(c.x, c.y))] = int(i);
    }
}

// Returns true only if a vertex was removed, not whenever a height changed. Distances run from the
// centre of the hit cell, not from the exact point, and ignore height.
bool grid_terrain::EditTerrain(const vec3& local_point, float strength, bool raising) {
    const grid_terrain_settings& st = settings;
    if (st.brushRadius <= 0.0f || st.cellSize <= 0.0f) return false;
    const glm::ivec2 c = cell_of(local_point);
    // Rounded up so that the square of cells covers the whole radius: 2.5 with cells of 1 gives 3,
    // and the distance test below drops what lies outside the circle.
    const int r = int(std::ceil(st.brushRadius / st.cellSize));
    bool changed = false;
    for (int x = std::max(0, c.x - r); x <= std::min(currentWidth - 1, c.x + r); ++x) {
        for (int z = std::max(0, c.y - r); z <= std::min(currentHeight - 1, c.y + r); ++z) {
            const float dx = float(x - c.x), dz = float(z - c.y);
            const float d = std::sqrt(dx * dx + dz * dz) * st.cellSize;
            if (d > st.brushRadius) continue;
            const int v = vertex_at(x, z);
            if (v < 0) continue;  // a hole: nothing to move
            const float t = std::clamp(d / st.brushRadius, 0.0f, 1.0f);
            // Full strength at the centre, none at the rim. At t = 0.25 the smooth curve gives
            // 0.84375 and the linear one 0.75.
            const float f = st.smoothBrush ? 1.0f - (3.0f * t * t - 2.0f * t * t * t) : 1.0f - t;
            vec3& p = vertices[std::size_t(v)];
            if (!raising) {
                p.y -= f * strength;
                // With a maxHeight of 10, a vertex dug to -5 or lower becomes a hole.
                if (p.y <= -0.5f * st.maxHeight) {
                    RemoveVertex(x, z);
                    changed = true;
                }
            } else {
                // A raised cell has its vertex already, so reaching 0.9 x
                // maxHeight has nothing to add: raising only moves vertices
                // and never asks for a rebuild.
                p.y = std::min(p.y + f * strength, st.maxHeight);
            }
        }
    }
    // Compacting waits until the loops end, because the indices they look up must stay valid, and
    // one rebuild then serves every hole of this stroke.
    if (changed) UpdateMesh();
    return changed;
}
