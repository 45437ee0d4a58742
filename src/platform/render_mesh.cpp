// Mesh data, bounds and the procedural builders.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/render.h"

namespace platform {

// Holds triangle mesh data with its bounds, and builds spheres, cubes, rounded cubes and crystals.
// Positions must be set before indices, because set_indices() checks them against the current
// vertex count; the builders keep to that order. Changes to the vertex or index data end in
// touch(), and drawable() reuses its last answer while m_version stays the same. The builders and
// recalculate_normals() share one convention: front faces run clockwise seen from outside.
void mesh::set_positions(std::vector<vec3> positions) {
    m_positions = std::move(positions);
    recalculate_bounds();
    touch();
}

void mesh::set_normals(std::vector<vec3> normals) {
    m_normals = std::move(normals);
    touch();
}

void mesh::set_uvs(std::vector<vec2> uvs) {
    m_uvs = std::move(uvs);
    touch();
}

void mesh::set_colors(std::vector<vec4> colors) {
    m_colors = std::move(colors);
    touch();
}

// Refuses the whole list and keeps the old indices if one check fails. With 24 vertices the
// highest index allowed is 23. An empty list passes, but drawable() then gives false.
bool mesh::set_indices(std::vector<uint32_t> indices) {
    if (indices.size() % 3 != 0) {
        log_error(cat("mesh::set_indices: ", indices.size(), " indices is not a whole number of triangles"));
        return false;
    }
    const size_t n = m_positions.size();
    for (const uint32_t i : indices) {
        if (i >= n) {
            log_error(cat("mesh::set_indices: index ", i, " is out of range for ", n, " vertices"));
            return false;
        }
    }
    m_indices = std::move(indices);
    touch();
    return true;
}

void mesh::clear() {
    m_positions.clear();
    m_normals.clear();
    m_uvs.clear();
    m_colors.clear();
    m_indices.clear();
    m_bounds = {};
    touch();
}

bool mesh::drawable() const {
    // The check below visits all indices, so its result is kept until the version moves.
    if (m_checked_version == m_version) return m_checked_drawable;
    const size_t n = m_positions.size();
    // Positions may have shrunk after the indices were set.
    m_checked_drawable = n > 0 && !m_indices.empty() &&
                         std::all_of(m_indices.begin(), m_indices.end(), [n](uint32_t i) { return i < n; });
    m_checked_version = m_version;
    return m_checked_drawable;
}

// Stores the box as center and half size: x from -1 to 3 gives center 1 and extent 2. Starting at
// the first point keeps the origin from being included by accident.
void mesh::recalculate_bounds() {
    if (m_positions.empty()) {
        m_bounds = {};
        return;
    }
    vec3 lo = m_positions[0];
    vec3 hi = m_positions[0];
    for (const vec3& p : m_positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m_bounds.center = (lo + hi) * 0.5f;
    m_bounds.extents = (hi - lo) * 0.5f;
}

// Sums face normals at each vertex, then normalizes. A cross product is as long as twice the
// triangle's area, so larger triangles weigh more. Vertices shared between faces come out smooth;
// hard edges need separate vertices, as in make_cube().
void mesh::recalculate_normals() {
    std::vector<vec3> normals(m_positions.size(), vec3(0.0f));
    for (size_t t = 0; t + 2 < m_indices.size(); t += 3) {
        const uint32_t a = m_indices[t], b = m_indices[t + 1], c = m_indices[t + 2];
        if (a >= normals.size() || b >= normals.size() || c >= normals.size()) continue;
        // Clockwise front faces in a left-handed world: (b - a) x (c - a)
        // points out of the front side.
        const vec3 n = glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (vec3& n : normals) {
        const float len = glm::length(n);
        // A vertex without triangles, or with only degenerate ones, has a zero sum and gets +Y
        // instead of a division by zero.
        n = len > 1e-20f ? n / len : vec3(0.0f, 1.0f, 0.0f);
    }
    m_normals = std::move(normals);
    touch();
}

std::unique_ptr<mesh> mesh::make_uv_sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<vec3> positions;
    std::vector<vec3> normals;
    std::vector<vec2> uvs;
    const double pi = std::numbers::pi;
    for (int r = 0; r <= rings; ++r) {
        const double v = double(r) / rings;
        const double lat = -pi / 2 + v * pi;  // south to north
        // The last column repeats the positions of the first but carries u = 1 instead of 0, so
        // the texture closes at the seam. 4 segments therefore give rows of 5 vertices.
        for (int s = 0; s <= segments; ++s) {
            const double u = double(s) / segments;
            const double lon = u * 2 * pi;
            // Longitude 0 on +Z, increasing towards -X, so seen from outside
            // u grows to the right and textures are not mirrored.
            const vec3 n(float(-std::cos(lat) * std::sin(lon)), float(std::sin(lat)),
                         float(std::cos(lat) * std::cos(lon)));
            positions.push_back(n * radius);
            normals.push_back(n);
            uvs.emplace_back(float(u), float(v));
        }
    }
    std::vector<uint32_t> indices;
    const int row = segments + 1;
    // At each pole a whole row falls on one point, so one triangle of each quad there would have
    // no area. Leaving those out gives 2 * segments * (rings - 1) triangles.
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = uint32_t(r * row + s);      // south-west
            const uint32_t b = uint32_t(r * row + s + 1);  // south-east
            const uint32_t c = uint32_t((r + 1) * row + s);
            const uint32_t d = uint32_t((r + 1) * row + s + 1);
            // Clockwise seen from outside: west-bottom, west-top, east-top.
            if (r != 0) indices.insert(indices.end(), {a, c, b});
            if (r != rings - 1) indices.insert(indices.end(), {b, c, d});
        }
    }
    auto m = std::make_unique<mesh>();
    m->set_positions(std::move(positions));
    m->set_normals(std::move(normals));
    m->set_uvs(std::move(uvs));
    m->set_indices(std::move(indices));
    return m;
}

namespace {
// A cube's faces as normal n and in-plane axes u, v; seen from outside, -u is
// to the right, so corners -u-v, u+v, -u+v run clockwise.
const vec3 k_cube_faces[6][3] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};
}  // namespace

// Each face has its own 4 vertices, 24 in all, because the three faces that meet at a corner need
// different normals there.
std::unique_ptr<mesh> mesh::make_cube(float size) {
    const float h = size * 0.5f;
    std::vector<vec3> positions;
    std::vector<vec3> normals;
    std::vector<vec2> uvs;
    std::vector<uint32_t> indices;
    // Corners 0, 2, 1 and 0, 3, 2 of each face run clockwise from outside.
    for (const auto& f : k_cube_faces) {
        const vec3 n = f[0], u = f[1], v = f[2];
        const uint32_t base = uint32_t(positions.size());
        const vec2 corner_uv[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
        const vec3 corner[4] = {-u - v, -u + v, u + v, u - v};
        for (int i = 0; i < 4; ++i) {
            positions.push_back((n + corner[i]) * h);
            normals.push_back(n);
            uvs.push_back(corner_uv[i]);
        }
        indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    auto m = std::make_unique<mesh>();
    m->set_positions(std::move(positions));
    m->set_normals(std::move(normals));
    m->set_uvs(std::move(uvs));
    m->set_indices(std::move(indices));
    return m;
}

// Lays a grid on each face, pulls each point back to an inner box and pushes it out again by r,
// which rounds edges and corners. bevel is a fraction of the half size: 0 gives a sharp cube, 1 a
// sphere.
std::unique_ptr<mesh> mesh::make_rounded_cube(float size, float bevel, int steps) {
    const float h = size * 0.5f;
    const float w = std::clamp(bevel, 0.0f, 1.0f);
    const float r = w * h, inner = h - r;
    steps = std::clamp(steps, 1, 8);
    // Samples along a face's side, in half sizes: the bevel bands at both
    // ends, one span across the flat middle.
    std::vector<float> at;
    // With w = 0.2 and steps = 2 the samples are -1, -0.9, -0.8, 0.8, 0.9, 1. The second loop
    // counts down to keep them ascending.
    for (int k = 0; k <= steps; ++k) at.push_back(-1.0f + w * float(k) / float(steps));
    for (int k = steps; k >= 0; --k) at.push_back(1.0f - w * float(k) / float(steps));
    const int n_at = int(at.size());
    std::vector<vec3> positions, normals;
    std::vector<vec2> uvs;
    std::vector<uint32_t> indices;
    for (const auto& f : k_cube_faces) {
        const vec3 n = f[0], u = f[1], v = f[2];
        const uint32_t base = uint32_t(positions.size());
        for (int i = 0; i < n_at; ++i) {
            for (int j = 0; j < n_at; ++j) {
                const vec3 q = (n + u * at[size_t(i)] + v * at[size_t(j)]) * h;
                // Clamping finds the nearest point of the inner box. For size 2 and bevel 0.2,
                // corner (1, 1, 1) gives c = 0.8 and d = 0.2 on each axis; the normal is about
                // 0.577 each, so the vertex lands near 0.915. Points in the flat middle stay where
                // they were.
                const vec3 c = glm::clamp(q, vec3(-inner), vec3(inner));
                const vec3 d = q - c;
                const float len = glm::length(d);
                // With bevel 0, d is zero and the face normal is used. Otherwise neighbouring
                // faces reach the same normal along their shared edge, so no seam shows in the
                // shading.
                const vec3 normal = len > 1e-6f ? d / len : n;
                positions.push_back(r > 0.0f ? c + normal * r : q);
                normals.push_back(normal);
                uvs.push_back({(at[size_t(i)] + 1.0f) * 0.5f, (at[size_t(j)] + 1.0f) * 0.5f});
            }
        }
        // Same winding as make_cube: (-u-v, u+v, -u+v) and (-u-v, u-v, u+v).
        for (int i = 0; i + 1 < n_at; ++i) {
            for (int j = 0; j + 1 < n_at; ++j) {
                const uint32_t c00 = base + uint32_t(i * n_at + j), c01 = c00 + 1;
                const uint32_t c10 = c00 + uint32_t(n_at), c11 = c10 + 1;
                indices.insert(indices.end(), {c00, c11, c01, c00, c10, c11});
            }
        }
    }
    auto m = std::make_unique<mesh>();
    m->set_positions(std::move(positions));
    m->set_normals(std::move(normals));
    m->set_uvs(std::move(uvs));
    m->set_indices(std::move(indices));
    return m;
}

// Builds a column from z = 0 to a point at z = 1, open at the bottom. Each side has 4 rings of 2
// vertices and a tip, so 6 sides give 54 vertices and 42 triangles.
std::unique_ptr<mesh> mesh::make_crystal(int sides) {
    sides = std::clamp(sides, 3, 16);
    const float k_tau = 6.2831853f;
    // Rings from the foot up: radius, height, and how far the normal leans up.
    struct ring {
        float radius, z, lean;
    };
    const ring rings[] = {
        {0.5f, 0.0f, 0.0f}, {0.5f, 0.72f, 0.0f}, {0.42f, 0.8f, 0.45f}, {0.12f, 0.97f, 0.8f}};
    std::vector<vec3> positions, normals;
    std::vector<vec2> uvs;
    std::vector<uint32_t> indices;
    // Each face has its own vertices, so the sides stay facets; the lean
    // rounds the bevel bands into the point.
    for (int s = 0; s < sides; ++s) {
        const float a0 = k_tau * float(s) / float(sides), a1 = k_tau * float(s + 1) / float(sides);
        // The normal is taken midway between the side's two edges, so both edges shade alike and
        // the side looks flat.
        const float am = (a0 + a1) * 0.5f;
        const vec3 out(std::cos(am), std::sin(am), 0.0f);
        const uint32_t base = uint32_t(positions.size());
        for (const ring& rg : rings) {
            for (const float a : {a0, a1}) {
                positions.push_back({std::cos(a) * rg.radius, std::sin(a) * rg.radius, rg.z});
                normals.push_back(glm::normalize(out * (1.0f - rg.lean) + vec3(0, 0, 1) * rg.lean));
                uvs.push_back({a / k_tau, rg.z});
            }
        }
        // Seen from outside with +Z up the face runs a0 (right) to a1 (left).
        for (uint32_t k = 0; k + 1 < std::size(rings); ++k) {
            // Ring vertices lie in pairs, a0 before a1: for k = 1 the band joins base + 2 and base
            // + 3 to base + 4 and base + 5.
            const uint32_t b0 = base + 2 * k, b1 = b0 + 1, t0 = b0 + 2, t1 = b0 + 3;
            indices.insert(indices.end(), {b0, t1, t0, b0, b1, t1});
        }
        // The point.
        const uint32_t tip = uint32_t(positions.size());
        positions.push_back({0.0f, 0.0f, 1.0f});
        normals.push_back({0.0f, 0.0f, 1.0f});
        uvs.push_back({am / k_tau, 1.0f});
        const uint32_t top0 = base + 2 * uint32_t(std::size(rings) - 1), top1 = top0 + 1;
        indices.insert(indices.end(), {top0, top1, tip});
    }
    auto m = std::make_unique<mesh>();
    m->set_positions(std::move(positions));
    m->set_normals(std::move(normals));
    m->set_uvs(std::move(uvs));
    m->set_indices(std::move(indices));
    return m;
}

}  // namespace platform
