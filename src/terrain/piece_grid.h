#pragma once
// A spatial hash over the pieces of one level-of-detail update: finds the
// first piece (in list order) whose centre is near a point and the last
// corner (in list, then corner order) near a point, as a scan over the list
// would, in time independent of the piece count.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

struct TerrainPiece;

class piece_grid {
public:
    // `centre_reach` and `corner_reach` are the strict distances of the two
    // queries; each grid's cell is twice its reach.
    // `expected` pieces are reserved for.
    piece_grid(float centre_reach, float corner_reach, size_t expected);

    // `order` is the piece's place in the list; pieces are added in order.
    void add(TerrainPiece& piece, std::uint32_t order);
    // Call after corner k of a piece in the grid moved away from `old`.
    void corner_moved(const TerrainPiece& piece, std::uint32_t order, int k, const platform::vec3& old);

    struct found {
        TerrainPiece* piece = nullptr;
        std::uint32_t order = 0;
    };
    // The earliest piece with |centre - p| < centre_reach (piece null if none).
    found first_centre_near(const platform::vec3& p) const;
    // The latest corner with |corner - p| < corner_reach, or null.
    const platform::vec3* last_corner_near(const platform::vec3& p) const;

private:
    struct entry {
        std::uint64_t key;  // order << 2 | corner number (centres: 0)
        TerrainPiece* piece;
    };
    using cells = std::unordered_map<std::uint64_t, std::vector<entry>>;

    static std::uint64_t cell_of(const platform::vec3& p, float cell, int dx, int dy, int dz);

    float m_centre_reach, m_corner_reach;
    cells m_centres, m_corners;
};
