// The level-of-detail update finds neighbours and weld corners through a
// spatial hash. It must keep exactly the pieces a scan over the whole list
// keeps; the scan is kept here as the plain form and both are walked side
// by side.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "terrain/terrain_lod.h"

using platform::vec3;

namespace {

constexpr float k_radius = 50000.0f;

// The update as a scan over the list, as it was before the hash.
struct plain_lod {
    terrain_lod_model m;  // settings, radius and pieces; only the list is used

    TerrainPiece* neighbour(const vec3& p) const {
        for (const auto& piece : m.terrain_pieces) {
            if (glm::length(piece->center - p) < m.settings.terrain_piece_size) return piece.get();
        }
        return nullptr;
    }
    void snap(TerrainPiece& piece, float size) const {
        for (vec3& corner : piece.corners) {
            vec3 snapped = corner;
            for (const auto& other : m.terrain_pieces) {
                for (const vec3& c : other->corners) {
                    if (glm::length(corner - c) < size * 0.5f) snapped = c;
                }
            }
            corner = snapped;
        }
    }
    std::unique_ptr<TerrainPiece> make(const vec3& c, const vec3& f, const vec3& x, bool low) const {
        auto p = std::make_unique<TerrainPiece>();
        p->center = c;
        p->fwd = f;
        p->cross = x;
        p->size = m.settings.terrain_piece_size;
        p->corners = piece_corners(c, f, x, p->size, m.base_radius);
        snap(*p, p->size);
        p->low = low;
        return p;
    }
    void update(const vec3& viewer) {
        const float piece = m.settings.terrain_piece_size;
        if (m.terrain_pieces.empty()) {
            vec3 f, x;
            terrain_lod_model::reference_frame(viewer, f, x);
            m.terrain_pieces.push_back(make(viewer, f, x, false));
        }
        for (size_t i = 0; i < m.terrain_pieces.size(); ++i) {
            for (const vec3& side : k_piece_sides) {
                TerrainPiece* tp = m.terrain_pieces[i].get();
                TerrainPiece* nb = neighbour(m.neighbour_center(*tp, side));
                const vec3 p = m.neighbour_center(*tp, side);
                const float dist = glm::length(viewer - p);
                if (nb) {
                    if (!nb->built) continue;
                    const bool near = dist < m.settings.low_terrain_dist;
                    if (near == nb->low) {
                        nb->need_renew = true;
                        snap(*nb, piece);
                        nb->low = !near;
                    }
                    continue;
                }
                if (!(dist < m.settings.terrain_dist)) continue;
                const vec3 c = platform::normalized(p) * m.base_radius;
                const vec3 f = platform::normalized(c - tp->center);
                m.terrain_pieces.push_back(make(c, f, glm::cross(f, platform::normalized(c)), true));
            }
        }
        for (size_t i = m.terrain_pieces.size(); i-- > 0;) {
            if (glm::length(m.terrain_pieces[i]->center - viewer) > m.settings.terrain_dist)
                m.terrain_pieces.erase(m.terrain_pieces.begin() + std::ptrdiff_t(i));
        }
    }
};

void expect_same_pieces(const terrain_lod_model& got, const terrain_lod_model& want, int frame) {
    ASSERT_EQ(got.terrain_pieces.size(), want.terrain_pieces.size()) << "frame " << frame;
    for (size_t i = 0; i < got.terrain_pieces.size(); ++i) {
        const TerrainPiece& a = *got.terrain_pieces[i];
        const TerrainPiece& b = *want.terrain_pieces[i];
        // Bit for bit on purpose (-0 and 0 differ), so not by value.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        ASSERT_EQ(std::memcmp(&a.center, &b.center, sizeof a.center), 0)
            << "frame " << frame << " piece " << i;
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        ASSERT_EQ(std::memcmp(a.corners.data(), b.corners.data(), sizeof a.corners), 0)
            << "frame " << frame << " piece " << i;
        ASSERT_EQ(a.low, b.low) << "frame " << frame << " piece " << i;
        ASSERT_EQ(a.need_renew, b.need_renew) << "frame " << frame << " piece " << i;
    }
}

TEST(TerrainLodGrid, KeepsThePiecesOfAScanWhileWalkingAndBuilding) {
    struct walk {
        vec3 axis;  // walked about, from a start point on the sphere
        vec3 start;
        float low_dist;   // nearer pieces are high detail
        int build_every;  // pieces marked built per frame: every n-th of the list
    };
    // A walk over the equator, one across the pole (where the first frame
    // turns), and one with everything built at once and a small high ring.
    const walk walks[] = {
        {{0, 0, 1}, {0, 1, 0}, 1000.0f, 3},
        {{1, 0, 0}, {0, 0.999f, 0.045f}, 500.0f, 2},
        {{0.3f, 0.5f, 0.8f}, {0.8f, 0.1f, -0.3f}, 300.0f, 1},
    };
    for (const auto& w : walks) {
        terrain_lod_model fast;
        fast.base_radius = k_radius;
        fast.settings.low_terrain_dist = w.low_dist;
        plain_lod plain;
        plain.m.base_radius = k_radius;
        plain.m.settings = fast.settings;
        const vec3 axis = platform::normalized(w.axis);
        const vec3 start = platform::normalized(w.start);
        // 40 units a frame: a hard run, so pieces come and go every frame.
        const float step = 40.0f / k_radius * platform::k_rad_to_deg;
        for (int frame = 0; frame < 60; ++frame) {
            const vec3 viewer = (platform::angle_axis(step * float(frame), axis) * start) * k_radius;
            fast.PlanetLODUpdate(viewer);
            plain.update(viewer);
            expect_same_pieces(fast, plain.m, frame);
            if (HasFatalFailure()) return;
            for (size_t i = size_t(frame % w.build_every); i < fast.terrain_pieces.size();
                 i += w.build_every) {
                fast.terrain_pieces[i]->built = plain.m.terrain_pieces[i]->built = true;
            }
        }
    }
}

}  // namespace
