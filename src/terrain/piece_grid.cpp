#include "terrain/piece_grid.h"

#include <algorithm>
#include <cmath>

#include "terrain/terrain_piece.h"

using platform::vec3;

piece_grid::piece_grid(float centre_reach, float corner_reach, size_t expected)
    : m_centre_reach(centre_reach), m_corner_reach(corner_reach) {
    m_centres.reserve(expected * 2);
    m_corners.reserve(expected * 2);
}

std::uint64_t piece_grid::cell_of(const vec3& p, float cell, int dx, int dy, int dz) {
    // Cells twice the reach: a point within reach of p lies at most one cell
    // away even after the rounding of the division. Coordinates that are not
    // finite all share cell 0, where the exact distance test rejects them.
    const auto index = [cell](float v, int d) -> std::uint64_t {
        const float q = std::floor(v / cell);
        const auto i = std::isfinite(q) ? static_cast<std::int64_t>(std::clamp(q, -1.0e6f, 1.0e6f)) : 0;
        return static_cast<std::uint64_t>(i + d) & 0x1fffff;
    };
    return index(p.x, dx) << 42 | index(p.y, dy) << 21 | index(p.z, dz);
}

void piece_grid::add(TerrainPiece& piece, std::uint32_t order) {
    const std::uint64_t base = std::uint64_t{order} << 2;
    m_centres[cell_of(piece.center, 2.0f * m_centre_reach, 0, 0, 0)].push_back({base, &piece});
    for (int k = 0; k < 4; ++k)
        m_corners[cell_of(piece.corners[k], 2.0f * m_corner_reach, 0, 0, 0)].push_back({base | k, &piece});
}

void piece_grid::corner_moved(const TerrainPiece& piece, std::uint32_t order, int k, const vec3& old) {
    const std::uint64_t key = std::uint64_t{order} << 2 | k;
    const float cell = 2.0f * m_corner_reach;
    auto& from = m_corners[cell_of(old, cell, 0, 0, 0)];
    const auto it = std::find_if(from.begin(), from.end(), [key](const entry& e) { return e.key == key; });
    if (it == from.end()) return;
    TerrainPiece* p = it->piece;
    from.erase(it);
    m_corners[cell_of(piece.corners[k], cell, 0, 0, 0)].push_back({key, p});
}

namespace {

// The neighbour cells along one axis that a ball of half a cell's radius
// round v can reach: the lower one only from the cell's lower half, the
// upper one only from its upper half. The margin covers the rounding of the
// division, so no cell that the exact test could need is left out.
struct axis_reach {
    int from, to;
};
axis_reach reach_along(float v, float cell) {
    constexpr float k_margin = 0.05f;
    const float q = v / cell;
    // Far out the division's rounding grows and the cells clamp: all three.
    if (!(std::fabs(q) < 1.0e5f)) return {-1, 1};
    const float f = q - std::floor(q);
    return {f < 0.5f + k_margin ? -1 : 0, f > 0.5f - k_margin ? 1 : 0};
}

}  // namespace

piece_grid::found piece_grid::first_centre_near(const vec3& p) const {
    const entry* best = nullptr;
    const float cell = 2.0f * m_centre_reach;
    const axis_reach rx = reach_along(p.x, cell), ry = reach_along(p.y, cell), rz = reach_along(p.z, cell);
    for (int dx = rx.from; dx <= rx.to; ++dx)
        for (int dy = ry.from; dy <= ry.to; ++dy)
            for (int dz = rz.from; dz <= rz.to; ++dz) {
                const auto found = m_centres.find(cell_of(p, cell, dx, dy, dz));
                if (found == m_centres.end()) continue;
                for (const entry& e : found->second) {
                    if ((!best || e.key < best->key) && glm::length(e.piece->center - p) < m_centre_reach)
                        best = &e;
                }
            }
    if (!best) return {};
    return {best->piece, static_cast<std::uint32_t>(best->key >> 2)};
}

const vec3* piece_grid::last_corner_near(const vec3& p) const {
    const entry* best = nullptr;
    const float cell = 2.0f * m_corner_reach;
    const axis_reach rx = reach_along(p.x, cell), ry = reach_along(p.y, cell), rz = reach_along(p.z, cell);
    for (int dx = rx.from; dx <= rx.to; ++dx)
        for (int dy = ry.from; dy <= ry.to; ++dy)
            for (int dz = rz.from; dz <= rz.to; ++dz) {
                const auto found = m_corners.find(cell_of(p, cell, dx, dy, dz));
                if (found == m_corners.end()) continue;
                for (const entry& e : found->second) {
                    if ((!best || e.key > best->key) &&
                        glm::length(p - e.piece->corners[e.key & 3]) < m_corner_reach)
                        best = &e;
                }
            }
    return best ? &best->piece->corners[best->key & 3] : nullptr;
}
