/*
 * Keeps a patchwork of square pieces on the base sphere around the viewer, and cuts small
 * collision meshes from the built ones. PlanetLODUpdate seeds the list when it is empty, spreads
 * from piece to piece, corrects detail levels, then drops what lies too far off. Lookups go
 * through a piece_grid that numbers pieces by list position, so list and grid must grow together,
 * which append sees to. The collider functions at the end keep no state: one picks the step, the
 * others select vertices and renumber triangles.
 */
#include "terrain/terrain_lod.h"

#include <cmath>

#include "platform/log.h"
#include "terrain/piece_grid.h"

using platform::vec3;

// The corners go round the square: +fwd +cross, +fwd -cross, -fwd -cross, -fwd +cross. Normalising
// before scaling by r brings the flat square's corners onto the sphere.
std::array<vec3, 4> piece_corners(const vec3& center, const vec3& fwd, const vec3& cross, float size,
                                  float r) {
    const vec3 f = fwd * size, x = cross * size;
    return {r * platform::normalized(center + f + x), r * platform::normalized(center + f - x),
            r * platform::normalized(center - f - x), r * platform::normalized(center - f + x)};
}

void terrain_lod_model::reference_frame(const vec3& pos_on_sphere, vec3& fwd, vec3& cross) {
    const vec3 up = platform::normalized(pos_on_sphere);
    vec3 f = platform::k_forward;
    if (glm::length(up) > 0.0f) {
        f = platform::project_on_plane(platform::k_forward, up);
        // On (or near) the polar axis world forward has no usable tangent
        // part and the first piece would have no size; world right serves.
        if (glm::length(f) < 0.01f) f = platform::project_on_plane(platform::k_right, up);
    }
    fwd = platform::normalized(f);
    cross = platform::normalized(glm::cross(fwd, up));
}

// With a piece size of 50 and a distance of 1000, a side is 100, across is 2000 / 100 + 3 = 23,
// and the limit is 23 * 23 * 2 = 1058. A size of zero or less leaves room for the first piece
// only.
size_t terrain_lod_model::piece_limit() const {
    const float side = 2.0f * settings.terrain_piece_size;
    if (!(side > 0.0f)) return 1;
    const double across = 2.0 * settings.terrain_dist / side + 3.0;
    return size_t(std::min(across * across * 2.0, 1.0e6));
}

// Turns the side from the piece's own frame into planet space and steps one full side along it,
// 100 for a piece size of 50.
vec3 terrain_lod_model::neighbour_center(const TerrainPiece& tp, const vec3& side) const {
    const platform::quat rot = platform::look_rotation(tp.fwd, platform::normalized(tp.center));
    return tp.center + (rot * side) * (settings.terrain_piece_size * 2.0f);
}

piece_grid terrain_lod_model::index_pieces(float size) const {
    piece_grid grid(settings.terrain_piece_size, size * 0.5f, terrain_pieces.size() + 64);
    for (size_t i = 0; i < terrain_pieces.size(); ++i)
        grid.add(*terrain_pieces[i], static_cast<std::uint32_t>(i));
    return grid;
}

// Indexes the whole list for a single lookup; an update shares one grid between its lookups
// instead.
TerrainPiece* terrain_lod_model::CheckForNeighbours(const TerrainPiece& tp, const vec3& side) const {
    return index_pieces(settings.terrain_piece_size).first_centre_near(neighbour_center(tp, side)).piece;
}

void terrain_lod_model::snap_corners(TerrainPiece& piece, piece_grid& grid, std::int64_t order) {
    for (int k = 0; k < 4; ++k) {
        // A copy, because the grid is told the old position after the corner has been overwritten.
        const vec3 corner = piece.corners[k];
        const vec3* weld = grid.last_corner_near(corner);
        if (!weld) continue;
        piece.corners[k] = *weld;  // the last match wins, as in a scan of the list
        // Equal values share a cell (a zero of either sign too).
        if (order >= 0 && *weld != corner)
            grid.corner_moved(piece, static_cast<std::uint32_t>(order), k, corner);
    }
}

// Finds tp's list position so that the grid can follow its moved corners; a null tp, or one not in
// the list, keeps -1.
std::unique_ptr<TerrainPiece> terrain_lod_model::GenPlane(const vec3& center, const vec3& fwd,
                                                          const vec3& cross, float size, bool low,
                                                          TerrainPiece* tp) {
    m_idle_at.reset();  // tp's corners and level may change
    piece_grid grid = index_pieces(size);
    std::int64_t order = -1;
    for (size_t i = 0; tp && i < terrain_pieces.size(); ++i) {
        if (terrain_pieces[i].get() == tp) order = static_cast<std::int64_t>(i);
    }
    return gen_plane(grid, center, fwd, cross, size, low, tp, order);
}

// With a tp given, the centre, directions and size are ignored: only its corners are welded again
// and its level set, and the result is null. Otherwise the caller owns the new piece, which is not
// yet in the grid and so cannot weld to itself.
std::unique_ptr<TerrainPiece> terrain_lod_model::gen_plane(piece_grid& grid, const vec3& center,
                                                           const vec3& fwd, const vec3& cross, float size,
                                                           bool low, TerrainPiece* tp, std::int64_t order) {
    std::unique_ptr<TerrainPiece> made;
    if (!tp) {
        made = std::make_unique<TerrainPiece>();
        tp = made.get();
        tp->center = center;
        tp->fwd = fwd;
        tp->cross = cross;
        tp->size = size;
        tp->corners = piece_corners(center, fwd, cross, size, base_radius);
    }
    snap_corners(*tp, grid, order);
    tp->low = low;
    return made;
}

// The piece enters the list first, since its index there is what the grid stores. The hook comes
// last and finds the piece already in both.
void terrain_lod_model::append(std::unique_ptr<TerrainPiece> piece, piece_grid& grid) {
    ++created_count;
    terrain_pieces.push_back(std::move(piece));
    grid.add(*terrain_pieces.back(), static_cast<std::uint32_t>(terrain_pieces.size() - 1));
    if (on_create) on_create(*terrain_pieces.back());
}

// The built count lets a finished mesh wake an idle model, and the address sum can show one piece
// swapped for another while the counts stay equal.
terrain_lod_model::update_inputs terrain_lod_model::inputs(const vec3& pos_on_sphere) const {
    update_inputs in{pos_on_sphere, settings,      base_radius,
                     created_count, removed_count, terrain_pieces.size()};
    for (const auto& p : terrain_pieces) {
        in.built += p->built ? 1 : 0;
        in.addresses += reinterpret_cast<std::uintptr_t>(p.get());
    }
    return in;
}

void terrain_lod_model::PlanetLODUpdate(const vec3& pos_on_sphere) {
    const update_inputs before = inputs(pos_on_sphere);
    if (m_idle_at == before) return;
    m_idle_at.reset();
    bool renewed = false;
    const float piece = settings.terrain_piece_size;
    piece_grid grid = index_pieces(piece);
    if (terrain_pieces.empty()) {
        vec3 fwd0, cross0;
        reference_frame(pos_on_sphere, fwd0, cross0);
        append(gen_plane(grid, pos_on_sphere, fwd0, cross0, piece, false, nullptr, -1), grid);
    }

    const size_t limit = piece_limit();
    // The size is read again on each pass, so pieces appended below are visited too and the spread
    // runs outward until no free side is in range.
    for (size_t i = 0; i < terrain_pieces.size(); ++i) {
        for (const vec3& side : k_piece_sides) {
            TerrainPiece* tp = terrain_pieces[i].get();
            const vec3 p = neighbour_center(*tp, side);
            const piece_grid::found nb = grid.first_centre_near(p);
            const float dist = glm::length(pos_on_sphere - p);
            if (nb.piece) {
                // A neighbour whose mesh is not built yet keeps its level for now; its later
                // change to built alters the inputs and ends any idling.
                if (!nb.piece->built) continue;
                const bool near = dist < settings.low_terrain_dist;
                // Equal flags mean the wrong level: near but low, or far but high. With a limit of
                // 1000, a low neighbour at 400 gives true == true and is switched to high detail.
                if (near == nb.piece->low) {
                    renewed = true;
                    nb.piece->need_renew = true;
                    gen_plane(grid, nb.piece->center, nb.piece->fwd, nb.piece->cross, piece, !near, nb.piece,
                              nb.order);
                }
                continue;
            }
            if (!(dist < settings.terrain_dist)) continue;
            // Skips only the creation, not the loop, so existing neighbours still get their levels
            // corrected after the limit is reached.
            if (terrain_pieces.size() >= limit) {
                if (!m_limit_logged) {
                    m_limit_logged = true;
                    platform::log_error(
                        platform::cat("terrain: piece limit ", limit, " reached, spread stopped"));
                }
                continue;
            }
            // The expected centre lies off the sphere, so it is pulled back to the base radius.
            // The new piece faces away from the one it grew from, and its cross follows the same
            // fwd-by-up order as reference_frame.
            const vec3 c = platform::normalized(p) * base_radius;
            const vec3 f = platform::normalized(c - tp->center);
            const vec3 x = glm::cross(f, platform::normalized(c));
            // Starts low even when near; the level test above can raise it once it is built.
            append(gen_plane(grid, c, f, x, piece, true, nullptr, -1), grid);
        }
    }

    // Removed from the back, as pieces are handed to on_remove, then the
    // survivors closed up in one pass.
    std::vector<bool> gone(terrain_pieces.size(), false);
    for (size_t i = terrain_pieces.size(); i-- > 0;) {
        if (glm::length(terrain_pieces[i]->center - pos_on_sphere) > settings.terrain_dist) {
            if (on_remove) on_remove(*terrain_pieces[i]);
            ++removed_count;
            gone[i] = true;
        }
    }
    // Survivors keep their creation order. If 1 and 3 of five pieces are gone, 0, 2 and 4 land in
    // slots 0 to 2; piece 1 is destroyed when 2 takes its slot, piece 3 by the resize. Moving a
    // unique_ptr onto itself, as slot 0 does, keeps its piece.
    size_t kept = 0;
    for (size_t i = 0; i < terrain_pieces.size(); ++i) {
        if (!gone[i]) terrain_pieces[kept++] = std::move(terrain_pieces[i]);
    }
    terrain_pieces.resize(kept);
    // A change of level moves neither counter, so it needs its own flag. After any change the next
    // update runs in full, even for a viewer standing still.
    if (!renewed && created_count == before.created && removed_count == before.removed) m_idle_at = before;
}

// The hook runs while the piece still exists. Raising removed_count also makes the next update
// differ from a stored idle state, so it seeds the list afresh.
void terrain_lod_model::ClearPlanetDetails() {
    for (auto& piece : terrain_pieces) {
        if (on_remove) on_remove(*piece);
        ++removed_count;
    }
    terrain_pieces.clear();
}

// --- collision meshes --------------------------------------------------------

std::vector<std::uint32_t> FindVerticesInRadius(std::span<const vec3> vertices, const vec3& center,
                                                float radius) {
    std::vector<std::uint32_t> out;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (glm::length(vertices[i] - center) < radius) out.push_back(std::uint32_t(i));
    }
    return out;
}

namespace {

// Old index to new index; -1 for vertices outside the selection.
std::vector<std::int32_t> renumber(size_t vertex_count, std::span<const std::uint32_t> selected) {
    std::vector<std::int32_t> map(vertex_count, -1);
    std::int32_t next = 0;
    for (std::uint32_t i : selected) {
        // A repeated index keeps its first number, and one beyond the vertices is ignored.
        if (i < vertex_count && map[i] < 0) map[i] = next++;
    }
    return map;
}

}  // namespace

// The result is a sorted set, so a vertex shared by several triangles appears once and the
// grouping into triangles is lost.
std::set<std::uint32_t> FindConnectedTriangles(std::span<const std::uint32_t> triangles,
                                               std::span<const std::uint32_t> selected) {
    const std::set<std::uint32_t> in(selected.begin(), selected.end());
    std::set<std::uint32_t> out;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (in.count(triangles[t]) && in.count(triangles[t + 1]) && in.count(triangles[t + 2]))
            out.insert({triangles[t], triangles[t + 1], triangles[t + 2]});
    }
    return out;
}

// The selection must be in ascending order, as FindVerticesInRadius returns it: numbers are given
// in selection order, but vertices are copied in index order. For {2, 5, 9} the triangle 2, 5, 9
// becomes 0, 1, 2, while 5, 9, 11 is dropped.
cut_mesh CreateMeshFromSelection(std::span<const vec3> vertices, std::span<const std::uint32_t> triangles,
                                 std::span<const std::uint32_t> selected) {
    cut_mesh out;
    const std::vector<std::int32_t> map = renumber(vertices.size(), selected);
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (map[i] >= 0) out.vertices.push_back(vertices[i]);
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Has to come before the map is read, as a triangle may name a vertex that does not exist.
        if (a >= map.size() || b >= map.size() || c >= map.size()) continue;
        if (map[a] < 0 || map[b] < 0 || map[c] < 0) continue;
        out.triangles.insert(out.triangles.end(),
                             {std::uint32_t(map[a]), std::uint32_t(map[b]), std::uint32_t(map[c])});
    }
    return out;
}

// The point is compared with originalVertices directly, so it must be in the same space as they
// are.
cut_mesh CreateColliderAtPoint(const TerrainPiece& piece, const vec3& worldPoint, float radius) {
    const auto selected = FindVerticesInRadius(piece.originalVertices, worldPoint, radius);
    return CreateMeshFromSelection(piece.originalVertices, piece.originalTriangles, selected);
}

// The first collider that is far or close decides, so list order matters and at most one is
// removed per call. With a distance of 50, one at 60 is removed, one at 10 ends the search with
// nothing to do, and one at 30 is passed over; if all are passed over, or there are none, a new
// one is created.
collider_step decide_collider_step(std::span<const vec3> centres, const vec3& pos_on_terrain,
                                   float collider_dist) {
    for (size_t i = 0; i < centres.size(); ++i) {
        const float d = glm::length(pos_on_terrain - centres[i]);
        if (d > collider_dist) return {collider_step::kind::remove, i};
        if (d < collider_dist / 3.0f) return {collider_step::kind::none, 0};
    }
    return {collider_step::kind::create, 0};
}

std::optional<collider_cut> cut_collider(std::span<const std::unique_ptr<TerrainPiece>> pieces,
                                         const vec3& pos_on_terrain, float collider_dist) {
    collider_cut cut;
    vec3 sum(0.0f);
    size_t count = 0;
    for (const auto& piece : pieces) {
        if (!piece->built || piece->originalVertices.empty()) continue;
        cut_mesh m = CreateColliderAtPoint(*piece, pos_on_terrain, collider_dist);
        // A piece that reaches the circle with vertices only, no whole
        // triangle, adds nothing: an empty collider would never be near.
        if (m.triangles.empty()) continue;
        for (const vec3& v : m.vertices) sum += v;
        // Counted before the move below empties the mesh.
        count += m.vertices.size();
        cut.meshes.push_back(std::move(m));
    }
    if (cut.meshes.empty()) return std::nullopt;
    // A kept mesh has at least one triangle and therefore vertices, so count is not zero here.
    // Each vertex weighs the same, which draws the centre toward pieces that contribute more of
    // them.
    cut.centre = sum / float(count);
    return cut;
}
