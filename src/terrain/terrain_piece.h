#pragma once
// One square terrain piece and the pure steps that turn it into geometry and
// a splat texture. The level-of-detail model places pieces (terrain_lod.h);
// the mesh generator component builds them one per frame (mesh_generator.h).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "terrain/terrain_height.h"

struct TerrainPiece {
    // Scene side, empty for pieces that only live in a model (tests, benches).
    platform::weak<platform::object> piece_object;
    platform::weak<platform::mesh_renderer> obj;

    float size = 0.0f;            // half the side
    platform::vec3 center{0.0f};  // on the base sphere, planet-local
    std::array<platform::vec3, 4> corners{};
    platform::vec3 fwd{0.0f, 0.0f, 1.0f};
    platform::vec3 cross{1.0f, 0.0f, 0.0f};
    // The last build (planet-local); empty until the first build.
    std::vector<platform::vec3> originalVertices;
    std::vector<std::uint32_t> originalTriangles;
    bool low = false;
    bool need_renew = false;
    // Set by the first build: stands for "the filter holds a mesh".
    bool built = false;
    // The mesh generator's build on the way for this piece, 0 for none.
    std::uint64_t pending_build = 0;
    // The splat of the last build. The renderer owns mesh and material; the
    // texture they point at lives here and is replaced with them, so
    // rebuilding never leaks one.
    std::unique_ptr<platform::texture2d> splat;
};

// Vertices, triangles, uvs and the shared normal of one build.
struct piece_geometry {
    int n = 0;  // vertices per side after clamping
    std::vector<platform::vec3> vertices;
    std::vector<platform::vec3> normals;
    std::vector<platform::vec2> uvs;
    std::vector<std::uint32_t> triangles;
    // Surface radius (down not applied) per vertex, for the water test of
    // the splat.
    std::vector<float> surface_radius;
};

// Colours of the splat texture.
inline constexpr platform::vec4 k_splat_water{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr platform::vec4 k_splat_second{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr platform::vec4 k_splat_base{0.0f, 0.0f, 1.0f, 1.0f};

// Resolutions below 2 are built as 2 (one quad).
int clamp_resolution(int resolution);
piece_geometry build_piece_geometry(planet_surface& surface, const TerrainPiece& piece, int resolution,
                                    bool add_down);

// The splat of a piece whose texture is the resolution it was built with:
// each texel sits exactly on one vertex, so no triangle walk is needed.
// Returns width × width colours, row by row from the bottom (texel (x, y)
// is vertex y × n + x).
std::vector<platform::vec4> piece_splat(planet_surface& surface, const piece_geometry& g, int texture_size);

// Colour of one surface direction.
platform::vec4 splat_colour(planet_surface& surface, const platform::vec3& dir, float surface_radius);

// The general splat of any uv-mapped mesh (the base sphere): each texel is
// mapped through the first triangle whose uvs contain it. Texels in no
// triangle keep `background`. Sizes below 2 are taken as 2. Triangles whose
// uvs have no area are skipped.
std::vector<platform::vec4> mesh_splat(planet_surface& surface, std::span<const platform::vec3> vertices,
                                       std::span<const platform::vec2> uvs,
                                       std::span<const std::uint32_t> triangles, int texture_size,
                                       const platform::vec4& background);
// Rows first_row .. first_row + rows - 1 of the same splat (clamped to the
// texture), for building one splat in parts.
std::vector<platform::vec4> mesh_splat_rows(planet_surface& surface, std::span<const platform::vec3> vertices,
                                            std::span<const platform::vec2> uvs,
                                            std::span<const std::uint32_t> triangles, int texture_size,
                                            const platform::vec4& background, int first_row, int rows);

// Helpers of the texture generation, as the height model names them.
bool PointInTriangle(const platform::vec2& p, const platform::vec2& a, const platform::vec2& b,
                     const platform::vec2& c);
// Barycentric weights of p; false for a triangle without area (den == 0).
bool Barycentric(const platform::vec2& p, const platform::vec2& a, const platform::vec2& b,
                 const platform::vec2& c, platform::vec3& out);
// Zero vector when no triangle contains uv.
platform::vec3 GetWorldPositionFromUV(const platform::vec2& uv, std::span<const std::uint32_t> triangles,
                                      std::span<const platform::vec2> uvs,
                                      std::span<const platform::vec3> vertices);
float GetTextureNoise(const platform::vec3& p, const Noise& noise, float scale);
