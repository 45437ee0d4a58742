/*
 * Turns a square patch of planet surface into a grid mesh and paints splat textures by surface
 * direction. Geometry comes first: its vertices and stored radii feed the piece splat, which reads
 * them directly when texture and grid are equally wide and otherwise searches the triangles by uv.
 * Other meshes go through a bucketed form of that search, which can also run a few rows at a time.
 * Both splat paths end in the same colour choice, water before ground noise.
 */
#include "terrain/terrain_piece.h"

#include <algorithm>
#include <cmath>

using platform::vec2;
using platform::vec3;
using platform::vec4;

// The floor of 2 keeps n - 1 at least 1; the grid step divides by it.
int clamp_resolution(int resolution) {
    return resolution < 3 ? 2 : resolution;
}

// Rows run from corners[0] to corners[1] and columns from corners[0] to corners[3], so uv (0, 0)
// is corner 0 and uv (1, 1) is corner 2. Vertices are stored row by row: with n = 3, vertex 5 is
// row 1, column 2, at uv (1, 0.5). piece_splat relies on this order.
piece_geometry build_piece_geometry(planet_surface& surface, const TerrainPiece& piece, int resolution,
                                    bool add_down) {
    piece_geometry g;
    const int n = clamp_resolution(resolution);
    g.n = n;
    const size_t count = size_t(n) * size_t(n);
    g.vertices.resize(count);
    g.uvs.resize(count);
    g.normals.assign(count, platform::normalized(piece.center));
    // With water off, surface_radius stays empty, and piece_splat takes the empty list as the sign
    // that no radii were stored.
    const bool need_radius = surface.shape.water_level > 0.0f;
    if (need_radius) g.surface_radius.resize(count);

    const float drop = add_down ? k_low_piece_drop : 0.0f;
    const float step = 1.0f / float(n - 1);
    for (int r = 0; r < n; ++r) {
        const float t = std::clamp(float(r) * step, 0.0f, 1.0f);
        const vec3 left = platform::lerp(piece.corners[0], piece.corners[1], t);
        const vec3 right = platform::lerp(piece.corners[3], piece.corners[2], t);
        for (int c = 0; c < n; ++c) {
            const float s = std::clamp(float(c) * step, 0.0f, 1.0f);
            // The interpolated point lies on the flat patch between the corners; normalizing
            // leaves only its direction, and the height is looked up for that.
            const vec3 dir = platform::normalized(platform::lerp(left, right, s));
            const size_t v = size_t(r) * n + c;
            const float h = surface.final_height(dir, drop);
            g.vertices[v] = surface.CaclcFinalPoint(dir, h, drop);
            g.uvs[v] = vec2(float(c) * step, float(r) * step);
            if (need_radius) {
                // The water test reads the true surface; a dropped piece
                // levels against its lowered points, so ask again.
                g.surface_radius[v] = add_down ? surface.radius_at(dir) : surface.radius_of(h);
            }
        }
    }

    g.triangles.reserve(size_t(6) * (n - 1) * (n - 1));
    for (int r = 0; r < n - 1; ++r) {
        for (int c = 0; c < n - 1; ++c) {
            const auto v = std::uint32_t(r * n + c);
            const auto un = std::uint32_t(n);
            // Both triangles of a quad wind the same way. With n = 3 the first quad gives 0, 3, 1
            // and 1, 3, 4, and the four quads fill the 24 indices reserved above.
            g.triangles.insert(g.triangles.end(), {v, v + un, v + 1, v + 1, v + un, v + un + 1});
        }
    }
    return g;
}

float GetTextureNoise(const vec3& p, const Noise& noise, float scale) {
    return noise.Evaluate(p * scale);
}

// Water is decided first and needs a radius strictly below the level; at a level of 0 or less the
// radius is ignored, so callers may pass 0. Noise runs roughly from -1 to 1, so the 0.5 threshold
// gives the base colour the larger part of that range.
vec4 splat_colour(planet_surface& surface, const vec3& dir, float surface_radius) {
    const float water = surface.shape.water_level;
    if (water > 0.0f && surface_radius < water) return k_splat_water;
    const float tn = GetTextureNoise(dir, surface.noise, surface.shape.size * 3.0f);
    return tn < 0.5f ? k_splat_base : k_splat_second;
}

// Texels without a usable point stay white. When the widths differ, each texel walks the triangle
// list from the start, so the cost grows with texels times triangles.
std::vector<vec4> piece_splat(planet_surface& surface, const piece_geometry& g, int texture_size) {
    const int w = std::max(texture_size, 2);
    std::vector<vec4> out(size_t(w) * w, vec4(1.0f));
    // Texel (x, y) has uv (x / (w-1), y / (w-1)), which is vertex y*n + x
    // when the texture is as wide as the grid.
    const bool direct = w == g.n;
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) {
            vec3 p;
            size_t v = 0;
            if (direct) {
                v = size_t(y) * g.n + x;
                p = g.vertices[v];
            } else {
                const vec2 uv(float(x) / float(w - 1), float(y) / float(w - 1));
                p = GetWorldPositionFromUV(uv, g.triangles, g.uvs, g.vertices);
            }
            // Catches the zero vector returned for a uv outside the mesh, which has no direction
            // to normalize. Written as a negated test, it also skips NaN lengths.
            if (!(glm::length(p) > 0.0f)) continue;
            const vec3 dir = platform::normalized(p);
            // A stored radius belongs to vertex v, so it only fits the direct case; otherwise the
            // surface is asked again, and only if there is water.
            const float radius = direct && !g.surface_radius.empty() ? g.surface_radius[v]
                                 : surface.shape.water_level > 0.0f  ? surface.radius_at(dir)
                                                                     : 0.0f;
            out[size_t(y) * w + x] = splat_colour(surface, dir, radius);
        }
    }
    return out;
}

namespace {

// Twice the signed area of triangle p, q, r: positive when they turn counter-clockwise, 0 when
// they lie on one line. (0, 0), (1, 0), (0, 1) gives 1.
float sign_of(const vec2& p, const vec2& q, const vec2& r) {
    return (p.x - r.x) * (q.y - r.y) - (q.x - r.x) * (p.y - r.y);
}

}  // namespace

// p is inside unless it lies on different sides of two edges, so either winding works and points
// on an edge count as inside. Neighbouring triangles therefore both claim a shared edge, and list
// order decides.
bool PointInTriangle(const vec2& p, const vec2& a, const vec2& b, const vec2& c) {
    const float d1 = sign_of(p, a, b), d2 = sign_of(p, b, c), d3 = sign_of(p, c, a);
    const bool neg = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    const bool pos = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(neg && pos);
}

// Solves p - a = v * (b - a) + w * (c - a) through dot products; a gets the remaining weight. For
// a (0, 0), b (1, 0), c (0, 1) and p (0.25, 0.5) the weights are 0.25, 0.25, 0.5. On false, out is
// left untouched.
bool Barycentric(const vec2& p, const vec2& a, const vec2& b, const vec2& c, vec3& out) {
    const vec2 e0 = b - a, e1 = c - a, e2 = p - a;
    const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
    const float d20 = glm::dot(e2, e0), d21 = glm::dot(e2, e1);
    const float den = d00 * d11 - d01 * d01;
    if (den == 0.0f) return false;
    const float v = (d11 * d20 - d01 * d21) / den;
    const float w = (d00 * d21 - d01 * d20) / den;
    out = vec3(1.0f - v - w, v, w);
    return true;
}

namespace {

// One triangle of the walk: the first containing triangle in list order
// wins, so a degenerate one (no uv area, e.g. at a sphere's pole) would
// claim every texel on its line and then divide by zero: it is skipped.
bool try_triangle(const vec2& uv, std::span<const std::uint32_t> triangles, std::span<const vec2> uvs,
                  std::span<const vec3> vertices, size_t t, vec3& out) {
    // t is the position of the triangle's first index, so the caller must ensure t + 2 is within
    // the list. Indices are checked against uvs and vertices separately, as the two spans may
    // differ in length.
    const std::uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
    if (i0 >= uvs.size() || i1 >= uvs.size() || i2 >= uvs.size()) return false;
    if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) return false;
    if (!PointInTriangle(uv, uvs[i0], uvs[i1], uvs[i2])) return false;
    vec3 w;
    if (!Barycentric(uv, uvs[i0], uvs[i1], uvs[i2], w)) return false;
    out = w.x * vertices[i0] + w.y * vertices[i1] + w.z * vertices[i2];
    return true;
}

}  // namespace

vec3 GetWorldPositionFromUV(const vec2& uv, std::span<const std::uint32_t> triangles,
                            std::span<const vec2> uvs, std::span<const vec3> vertices) {
    vec3 out(0.0f);
    // Writing the bound as t + 2 < size skips an incomplete last triple and avoids unsigned
    // wrap-around on an empty list.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (try_triangle(uv, triangles, uvs, vertices, t, out)) return out;
    }
    return vec3(0.0f);
}

std::vector<vec4> mesh_splat(planet_surface& surface, std::span<const vec3> vertices,
                             std::span<const vec2> uvs, std::span<const std::uint32_t> triangles,
                             int texture_size, const vec4& background) {
    // The width is clamped before it is passed as the row count: a texture_size of 1 must yield 2
    // rows, not 1.
    const int w = std::max(texture_size, 2);
    return mesh_splat_rows(surface, vertices, uvs, triangles, w, background, 0, w);
}

std::vector<vec4> mesh_splat_rows(planet_surface& surface, std::span<const vec3> vertices,
                                  std::span<const vec2> uvs, std::span<const std::uint32_t> triangles,
                                  int texture_size, const vec4& background, int first_row, int rows) {
    const int w = std::max(texture_size, 2);
    // A range past the end is cut: with w = 8, first_row 6 and rows 4 give 2 rows. A range wholly
    // outside returns an empty list.
    first_row = std::clamp(first_row, 0, w);
    rows = std::clamp(rows, 0, w - first_row);
    std::vector<vec4> out(size_t(rows) * w, background);

    // Bucket triangles by the texel rows and columns their uv box covers,
    // keeping list order inside each bucket: the first containing triangle
    // of a bucket is then the first of the whole list, as a full walk finds.
    const int cells = std::max(1, std::min(w, 64));
    std::vector<std::vector<std::uint32_t>> buckets(size_t(cells) * cells);
    // Boxes and texels must use this same mapping: it never decreases, so a texel inside a box
    // lands in one of the box's cells. The clamp puts u = 1 into the last cell, 64 becoming 63.
    const auto cell_of = [&](float u) { return std::clamp(int(std::floor(u * cells)), 0, cells - 1); };
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 >= uvs.size() || i1 >= uvs.size() || i2 >= uvs.size()) continue;
        const vec2 lo = glm::min(glm::min(uvs[i0], uvs[i1]), uvs[i2]);
        const vec2 hi = glm::max(glm::max(uvs[i0], uvs[i1]), uvs[i2]);
        // The box may cover cells the triangle itself misses; try_triangle makes the exact test
        // later. The buckets are rebuilt on each call, so many small row ranges repeat this work.
        for (int cy = cell_of(lo.y); cy <= cell_of(hi.y); ++cy)
            for (int cx = cell_of(lo.x); cx <= cell_of(hi.x); ++cx)
                buckets[size_t(cy) * cells + cx].push_back(std::uint32_t(t));
    }

    const bool water = surface.shape.water_level > 0.0f;
    for (int y = first_row; y < first_row + rows; ++y) {
        for (int x = 0; x < w; ++x) {
            // uv uses the row number in the whole texture, while the output index starts at
            // first_row, so parts joined together equal the full splat.
            const vec2 uv(float(x) / float(w - 1), float(y) / float(w - 1));
            vec3 p(0.0f);
            bool found = false;
            for (std::uint32_t t : buckets[size_t(cell_of(uv.y)) * cells + cell_of(uv.x)]) {
                if (try_triangle(uv, triangles, uvs, vertices, t, p)) {
                    found = true;
                    break;
                }
            }
            if (!found || !(glm::length(p) > 0.0f)) continue;
            const vec3 dir = platform::normalized(p);
            out[size_t(y - first_row) * w + x] =
                splat_colour(surface, dir, water ? surface.radius_at(dir) : 0.0f);
        }
    }
    return out;
}
