/*
 * Checks how a square terrain patch on a planet becomes a mesh and a grid of ground colours. The
 * helpers make a planet shape and a patch from a direction, then the tests pass both to
 * build_piece_geometry and hand the resulting mesh to piece_splat. Geometry tests look at counts,
 * winding and placement. Splat tests compare the quick colouring paths with a slower search that
 * finds a triangle for each uv point. Nothing is shared between tests, and noise seeds are fixed
 * so that runs repeat.
 */
#include "terrain/terrain_piece.h"

#include <gtest/gtest.h>

#include "terrain/terrain_lod.h"

using platform::vec2;
using platform::vec3;
using platform::vec4;

namespace {

// A water level of 0 means a dry planet, because has_water is derived from the level. With these
// sizes the ground tops out at 50010 + 400 = 50410, which the water tests below rely on.
planet_shape shape_with_water(float water_level) {
    planet_shape s;
    s.size = 100000.0f;
    s.surface_heigh = 50010.0f;
    s.terrain_height = 400.0f;
    s.water_level = water_level;
    s.has_water = water_level > 0.0f;
    return s;
}

// Builds a patch by hand around the given direction, which need not be unit length. The centre is
// placed at radius 50000, and the same frame, size and radius go into piece_corners so that the
// corners agree with the other fields.
TerrainPiece piece_at(const vec3& dir) {
    TerrainPiece p;
    vec3 fwd, cross;
    p.center = platform::normalized(dir) * 50000.0f;
    terrain_lod_model::reference_frame(p.center, fwd, cross);
    p.fwd = fwd;
    p.cross = cross;
    p.size = 50.0f;
    p.corners = piece_corners(p.center, fwd, cross, 50.0f, 50000.0f);
    return p;
}

TEST(PieceGeometry, CountsPerResolution) {
    planet_surface surf(shape_with_water(0.0f), 5, NoiseSettings{});
    const TerrainPiece piece = piece_at({0.2f, 1.0f, 0.1f});
    struct count_case {
        int res, vertices, indices, texels;
    };
    // A grid of r x r vertices has (r - 1) x (r - 1) cells of two triangles, so 20 gives 400
    // vertices and 19 * 19 * 6 = 2166 indices. Resolutions 1 and 0 must still give one full cell,
    // the same result as 2.
    for (const auto& c : {count_case{20, 400, 2166, 400}, count_case{5, 25, 96, 25}, count_case{2, 4, 6, 4},
                          count_case{1, 4, 6, 4}, count_case{0, 4, 6, 4}}) {
        const piece_geometry g = build_piece_geometry(surf, piece, c.res, false);
        EXPECT_EQ(int(g.vertices.size()), c.vertices) << c.res;
        EXPECT_EQ(int(g.uvs.size()), c.vertices) << c.res;
        EXPECT_EQ(int(g.normals.size()), c.vertices) << c.res;
        EXPECT_EQ(int(g.triangles.size()), c.indices) << c.res;
        EXPECT_EQ(int(piece_splat(surf, g, c.res).size()), c.texels) << c.res;
        const int n = g.n;
        // Stops the test before the iterators below could run past a short index list.
        ASSERT_GE(g.triangles.size(), 6u);
        // Pins the vertex order and the winding of the first cell: at resolution 20 the indices
        // are 0, 20, 1 and then 1, 20, 21.
        EXPECT_EQ(
            (std::vector<std::uint32_t>(g.triangles.begin(), g.triangles.begin() + 6)),
            (std::vector<std::uint32_t>{0, std::uint32_t(n), 1, 1, std::uint32_t(n), std::uint32_t(n + 1)}));
        EXPECT_EQ(g.uvs.back(), vec2(1.0f, 1.0f));
    }
}

TEST(PieceGeometry, CornersSitOverTheirVertices) {
    planet_surface surf(shape_with_water(0.0f), 5, NoiseSettings{});
    const TerrainPiece piece = piece_at({-0.4f, 0.3f, 0.9f});
    const piece_geometry g = build_piece_geometry(surf, piece, 20, false);
    const int n = g.n;
    // Grid indices in the order of piece.corners. For a 20 x 20 grid they are 0, 380, 399 and 19,
    // so the corners run around the patch instead of row by row.
    const int at[4] = {0, (n - 1) * n, (n - 1) * n + n - 1, n - 1};
    for (int i = 0; i < 4; ++i) {
        // Directions are compared, not positions, because the mesh vertices are displaced by
        // terrain height while the corners lie at the base radius.
        const vec3 want = platform::normalized(piece.corners[i]);
        const vec3 got = platform::normalized(g.vertices[at[i]]);
        EXPECT_NEAR(glm::length(want - got), 0.0f, 1e-6f) << "corner " << i;
    }
    // One shared normal, the centre's direction.
    for (const vec3& nrm : g.normals) EXPECT_EQ(nrm, platform::normalized(piece.center));
}

TEST(PieceGeometry, FrontFacesPointOutOfThePlanet) {
    planet_surface surf(shape_with_water(0.0f), 5, NoiseSettings{});
    for (const vec3& d : {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, 0, -1), vec3(0.3f, -0.8f, 0.2f)}) {
        const piece_geometry g = build_piece_geometry(surf, piece_at(d), 5, false);
        for (size_t t = 0; t < g.triangles.size(); t += 3) {
            // The planet's centre is the origin, so the position of a vertex also serves as its
            // outward direction in the dot product below.
            const vec3 a = g.vertices[g.triangles[t]], b = g.vertices[g.triangles[t + 1]],
                       c = g.vertices[g.triangles[t + 2]];
            // Clockwise front faces in the left-handed world: (b-a) x (c-a) points out.
            ASSERT_GT(glm::dot(glm::cross(b - a, c - a), a), 0.0f) << "triangle " << t / 3;
        }
    }
}

TEST(PieceGeometry, LowPieceIsFiveBelow) {
    planet_surface surf(shape_with_water(0.0f), 5, NoiseSettings{});
    const TerrainPiece piece = piece_at({0.5f, 0.5f, -0.7f});
    const piece_geometry hi = build_piece_geometry(surf, piece, 5, false);
    const piece_geometry lo = build_piece_geometry(surf, piece, 5, true);
    for (size_t i = 0; i < hi.vertices.size(); ++i) {
        // Lengths are distances from the planet's centre. Floats near 50000 are about 0.004 apart,
        // so a tolerance of 0.01 leaves room for rounding on both sides of the subtraction.
        EXPECT_NEAR(glm::length(hi.vertices[i]) - glm::length(lo.vertices[i]), 5.0f, 0.01f);
        // The drop has to be purely radial. A sideways shift would move the low patch away from
        // the ground it lies under.
        EXPECT_NEAR(glm::length(platform::normalized(hi.vertices[i]) - platform::normalized(lo.vertices[i])),
                    0.0f, 1e-6f);
    }
}

// Exact float comparison works here because the splat code is expected to return the palette
// constants themselves, not blends of them.
int count_of(const std::vector<vec4>& texels, const vec4& c) {
    return int(std::count(texels.begin(), texels.end(), c));
}

TEST(PieceSplat, WaterAndGrassRules) {
    const TerrainPiece piece = piece_at({0.1f, 0.9f, 0.3f});
    {
        planet_surface dry(shape_with_water(0.0f), 5, NoiseSettings{});
        const auto texels = piece_splat(dry, build_piece_geometry(dry, piece, 20, false), 20);
        EXPECT_EQ(count_of(texels, k_splat_water), 0);
        // The two ground colours must add up to the full 20 x 20 = 400 texels, which rules out any
        // third or blended colour.
        EXPECT_EQ(count_of(texels, k_splat_base) + count_of(texels, k_splat_second), 400);
        EXPECT_GT(count_of(texels, k_splat_base), 0);
        EXPECT_GT(count_of(texels, k_splat_second), 0);
    }
    {
        // Ocean above the highest possible ground: everything is sea floor,
        // also for a dropped (low) piece.
        planet_surface wet(shape_with_water(50010.0f + 401.0f), 5, NoiseSettings{});
        // Water stands at 50411, one unit over the 50410 maximum, so all 5 x 5 = 25 texels must be
        // water whether or not the mesh is lowered.
        for (bool low : {false, true}) {
            const auto texels = piece_splat(wet, build_piece_geometry(wet, piece, 5, low), 5);
            EXPECT_EQ(count_of(texels, k_splat_water), 25);
        }
    }
}

TEST(PieceSplat, TexelShortcutMatchesTheTriangleWalk) {
    // Comes to 50290, inside the terrain's height range, so that the comparison can meet both land
    // and water.
    const float water = 50010.0f + 400.0f * 0.7f;  // a coast somewhere
    planet_surface surf(shape_with_water(water), 77, NoiseSettings{});
    for (int res : {20, 5, 2}) {
        const piece_geometry g = build_piece_geometry(surf, piece_at({0.7f, 0.1f, 0.7f}), res, false);
        const auto fast = piece_splat(surf, g, res);
        // The last argument is the colour for texels that no triangle covers. White would show up
        // as a mismatch if the walk missed a texel.
        const auto walked = mesh_splat(surf, g.vertices, g.uvs, g.triangles, res, vec4(1.0f));
        ASSERT_EQ(fast.size(), walked.size());
        int same = 0;
        for (size_t i = 0; i < fast.size(); ++i) same += fast[i] == walked[i];
        // Barycentric rounding may nudge a texel's direction by an ulp, which
        // can flip a knife-edge noise threshold; practically never.
        EXPECT_GE(same, int(fast.size()) - 1) << res;
    }
}

TEST(TextureWalk, DegenerateAndMissedTriangles) {
    const std::vector<vec3> verts{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
    // A zero-area uv triangle first, then a real one.
    const std::vector<vec2> uvs{{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.0f}};
    // The first triangle has its uv points on one line, at x = 0, 0.5 and 1, so its area is zero
    // and barycentric weights would divide by zero.
    const std::vector<std::uint32_t> tris{0, 3, 1, 0, 1, 2};
    vec3 w;
    EXPECT_FALSE(Barycentric({0.25f, 0.0f}, uvs[0], uvs[3], uvs[1], w));
    const vec3 p = GetWorldPositionFromUV({0.25f, 0.0f}, tris, uvs, verts);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // The search must skip the flat triangle and use the second one. There the weights are 0.75,
    // 0.25 and 0, giving (0.75, 0.25, 0).
    EXPECT_NEAR(p.x, 0.75f, 1e-6f);
    // A uv point outside the triangles gives the zero vector, which callers read as a miss.
    EXPECT_EQ(GetWorldPositionFromUV({0.9f, 0.9f}, tris, uvs, verts), vec3(0.0f));
    // Edges count as inside.
    EXPECT_TRUE(PointInTriangle({0.5f, 0.5f}, uvs[0], uvs[1], uvs[2]));
    EXPECT_FALSE(PointInTriangle({0.6f, 0.6f}, uvs[0], uvs[1], uvs[2]));
}

TEST(TextureWalk, BucketedWalkEqualsTheFullWalk) {
    // A fan whose triangles overlap in uv: the first one in list order must win.
    const std::vector<vec3> verts{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    const std::vector<vec2> uvs{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.2f, 0.9f}};
    // The first two triangles already tile the unit square. The last two overlap them with other
    // positions, so picking a later match would change the direction that is coloured.
    const std::vector<std::uint32_t> tris{0, 1, 3, 0, 3, 2, 4, 1, 2, 0, 1, 2};
    planet_surface surf(shape_with_water(0.0f), 3, NoiseSettings{});
    // Nine texels a side put the samples 1/8 apart, which floats hold exactly, so both walks see
    // the same uv values even on shared edges.
    const int w = 9;
    const auto fast = mesh_splat(surf, verts, uvs, tris, w, vec4(0.5f));
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) {
            const vec2 uv(float(x) / (w - 1), float(y) / (w - 1));
            const vec3 p = GetWorldPositionFromUV(uv, tris, uvs, verts);
            // A zero-length position is the miss marker, so it maps to the same fallback colour
            // that was given to mesh_splat.
            const vec4 want =
                glm::length(p) > 0.0f ? splat_colour(surf, platform::normalized(p), 0.0f) : vec4(0.5f);
            EXPECT_EQ(fast[size_t(y) * w + x], want) << x << "," << y;
        }
    }
}

}  // namespace
