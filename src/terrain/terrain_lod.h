#pragma once
// Where the terrain pieces lie around the viewer and which are high detail,
// and the collision meshes cut out of them. A plain model over planet-local
// vectors; planet_distance_lod (planet_lod.h) drives it from the scene and
// creates and destroys the pieces' objects through the hooks.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "platform/math.h"
#include "terrain/terrain_piece.h"

class piece_grid;

struct lod_settings {
    float terrain_piece_size = 50.0f;  // half the side of a piece
    float terrain_dist = 1000.0f;      // pieces exist up to here from the viewer's sphere point
    float low_terrain_dist = 1000.0f;  // nearer pieces are high detail
    float collider_dist = 50.0f;       // radius of a collision mesh, and its removal distance
    bool operator==(const lod_settings&) const = default;
};

// Side directions in a piece's frame, in lookup order: forward, back, left, right.
inline constexpr std::array<platform::vec3, 4> k_piece_sides{
    platform::vec3{0.0f, 0.0f, 1.0f}, platform::vec3{0.0f, 0.0f, -1.0f}, platform::vec3{-1.0f, 0.0f, 0.0f},
    platform::vec3{1.0f, 0.0f, 0.0f}};

class terrain_lod_model {
public:
    lod_settings settings;
    float base_radius = 0.0f;  // planet size * 0.5
    // The live pieces in creation order. Pointers stay valid until removal.
    std::vector<std::unique_ptr<TerrainPiece>> terrain_pieces;

    // Called for each new piece (after its corners and level are set) and for
    // each piece about to be removed.
    std::function<void(TerrainPiece&)> on_create;
    std::function<void(TerrainPiece&)> on_remove;

    // Totals since construction, for tests and the debug overlay.
    std::uint64_t created_count = 0;
    std::uint64_t removed_count = 0;

    // Places, re-levels and removes pieces around the viewer's point on the
    // base sphere. An update that changed nothing is not done again until
    // the point, the settings or the pieces (their list, a piece built)
    // change, since it would change nothing again.
    void PlanetLODUpdate(const platform::vec3& pos_on_sphere);
    TerrainPiece* CheckForNeighbours(const TerrainPiece& tp, const platform::vec3& side) const;
    // Creates a piece (tp null) or updates tp; snaps its corners to the pieces
    // of `all` and sets its level. A new piece is not appended here.
    std::unique_ptr<TerrainPiece> GenPlane(const platform::vec3& center, const platform::vec3& fwd,
                                           const platform::vec3& cross, float size, bool low,
                                           TerrainPiece* tp);
    // Every piece removed through on_remove.
    void ClearPlanetDetails();

    // Expected centre of the neighbour of tp on `side` (not on the sphere).
    platform::vec3 neighbour_center(const TerrainPiece& tp, const platform::vec3& side) const;
    // The viewer's frame for the first piece: up and a forward that stays
    // valid on the polar axis, where world forward has no tangent part.
    static void reference_frame(const platform::vec3& pos_on_sphere, platform::vec3& fwd,
                                platform::vec3& cross);
    // The most pieces the settings can ever keep, with a margin; the spread
    // stops there even if geometry goes wrong.
    size_t piece_limit() const;

private:
    // Every live piece in list order, for the queries of one update.
    piece_grid index_pieces(float size) const;
    // The corners of `piece` welded to the grid's; `order` is the piece's
    // place in the grid, or -1 for a piece not in it.
    static void snap_corners(TerrainPiece& piece, piece_grid& grid, std::int64_t order);
    std::unique_ptr<TerrainPiece> gen_plane(piece_grid& grid, const platform::vec3& center,
                                            const platform::vec3& fwd, const platform::vec3& cross,
                                            float size, bool low, TerrainPiece* tp, std::int64_t order);
    void append(std::unique_ptr<TerrainPiece> piece, piece_grid& grid);
    // What an update depends on, to tell an update that would change nothing.
    struct update_inputs {
        platform::vec3 pos{0.0f};
        lod_settings settings;
        float base_radius = 0.0f;
        std::uint64_t created = 0, removed = 0;
        size_t pieces = 0, built = 0;
        std::uintptr_t addresses = 0;  // the list's pieces, summed
        bool operator==(const update_inputs&) const = default;
    };
    update_inputs inputs(const platform::vec3& pos_on_sphere) const;
    std::optional<update_inputs> m_idle_at;  // the last update changed nothing
    bool m_limit_logged = false;
};

// Corners of a square on the base sphere of radius r.
std::array<platform::vec3, 4> piece_corners(const platform::vec3& center, const platform::vec3& fwd,
                                            const platform::vec3& cross, float size, float r);

// --- collision meshes --------------------------------------------------------

struct cut_mesh {
    std::vector<platform::vec3> vertices;
    std::vector<std::uint32_t> triangles;
};

std::vector<std::uint32_t> FindVerticesInRadius(std::span<const platform::vec3> vertices,
                                                const platform::vec3& center, float radius);
// The vertices of the triangles lying wholly inside the selection.
std::set<std::uint32_t> FindConnectedTriangles(std::span<const std::uint32_t> triangles,
                                               std::span<const std::uint32_t> selected);
cut_mesh CreateMeshFromSelection(std::span<const platform::vec3> vertices,
                                 std::span<const std::uint32_t> triangles,
                                 std::span<const std::uint32_t> selected);
cut_mesh CreateColliderAtPoint(const TerrainPiece& piece, const platform::vec3& worldPoint, float radius);

// What the collider upkeep does this frame.
struct collider_step {
    enum class kind { none, remove, create } action = kind::none;
    size_t index = 0;  // for remove
};
// `centres` of the live colliders in list order.
collider_step decide_collider_step(std::span<const platform::vec3> centres,
                                   const platform::vec3& pos_on_terrain, float collider_dist);

// The cut meshes around the viewer's ground point from every built piece with
// a vertex in reach, in list order; meshes without a triangle are left out.
// `centre` is their vertex mean; without any mesh nothing is to be created.
struct collider_cut {
    std::vector<cut_mesh> meshes;
    platform::vec3 centre{0.0f};
};
std::optional<collider_cut> cut_collider(std::span<const std::unique_ptr<TerrainPiece>> pieces,
                                         const platform::vec3& pos_on_terrain, float collider_dist);
