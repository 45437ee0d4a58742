#include "terrain/plant_meshes.h"

#include <vector>

namespace {

using platform::vec3;
using platform::vec4;

// Flat-shaded triangles: every triangle has its own corners.
struct mesh_builder {
    std::vector<vec3> positions;
    std::vector<vec4> colors;
    std::vector<uint32_t> indices;

    // Front faces are clockwise, (b - a) x (c - a) pointing out; `out` says
    // which side is the outside.
    void triangle(vec3 a, vec3 b, vec3 c, const vec3& out, const vec3& color) {
        if (glm::dot(glm::cross(b - a, c - a), out) < 0.0f) std::swap(b, c);
        for (const vec3& p : {a, b, c}) {
            indices.push_back(uint32_t(positions.size()));
            positions.push_back(p);
            colors.push_back(vec4(color, 1.0f));
        }
    }

    std::unique_ptr<platform::mesh> build() {
        auto m = std::make_unique<platform::mesh>();
        m->set_positions(std::move(positions));
        m->set_colors(std::move(colors));
        m->set_indices(std::move(indices));
        m->recalculate_normals();
        return m;
    }
};

constexpr int k_sides = 6;
// Unit directions around Y without libm, so every device builds the same mesh.
constexpr float k_ring[k_sides][2] = {{1.0f, 0.0f},  {0.5f, 0.8660254f},   {-0.5f, 0.8660254f},
                                      {-1.0f, 0.0f}, {-0.5f, -0.8660254f}, {0.5f, -0.8660254f}};

vec3 ring_point(int i, float radius, float y) {
    const auto& d = k_ring[i % k_sides];
    return vec3(d[0] * radius, y, d[1] * radius);
}

void cone(mesh_builder& b, float radius, float base_y, float apex_y, const vec3& color, float shade) {
    const vec3 apex(0.0f, apex_y, 0.0f);
    const vec3 centre(0.0f, base_y, 0.0f);
    for (int i = 0; i < k_sides; ++i) {
        const vec3 p = ring_point(i, radius, base_y), q = ring_point(i + 1, radius, base_y);
        const vec3 side_out = (p + q) * 0.5f - centre;
        // Alternate faces a little lighter so the shape reads even in flat light.
        b.triangle(p, q, apex, side_out, color * (i % 2 ? 1.0f : shade));
        b.triangle(p, q, centre, vec3(0.0f, -1.0f, 0.0f), color * 0.6f);
    }
}

}  // namespace

std::unique_ptr<platform::mesh> make_tree_mesh(const vec3& trunk_color, const vec3& leaf_color) {
    mesh_builder b;
    const float trunk_r = 0.12f, trunk_top = 0.8f;
    for (int i = 0; i < k_sides; ++i) {
        const vec3 p0 = ring_point(i, trunk_r, 0.0f), q0 = ring_point(i + 1, trunk_r, 0.0f);
        const vec3 p1 = ring_point(i, trunk_r, trunk_top), q1 = ring_point(i + 1, trunk_r, trunk_top);
        const vec3 out = (p0 + q0) * 0.5f;
        b.triangle(p0, q0, q1, out, trunk_color);
        b.triangle(p0, q1, p1, out, trunk_color);
    }
    cone(b, 0.62f, 0.55f, 1.6f, leaf_color, 0.85f);
    cone(b, 0.45f, 1.15f, 2.2f, leaf_color * 1.1f, 0.85f);
    return b.build();
}

std::unique_ptr<platform::mesh> make_grass_tuft_mesh() {
    mesh_builder b;
    const vec3 white(1.0f);
    for (int i = 0; i < k_sides; ++i) {
        // A blade leans out from the centre; both windings so it shows from either side.
        const vec3 root = ring_point(i, 0.05f, 0.0f);
        const vec3 side = ring_point(i + 2, 0.04f, 0.0f);
        const vec3 tip = ring_point(i, 0.22f, 0.45f + 0.05f * float(i % 3));
        const vec3 normal = glm::cross(side, tip - root);
        b.triangle(root - side, root + side, tip, normal, white);
        b.triangle(root - side, root + side, tip, -normal, white * 0.85f);
    }
    for (vec3& p : b.positions) p = vec3(p.x, p.z, p.y);
    // Lit like the ground it grows from rather than edge-on: thin blades
    // with their own normals come out black against sunlit grass.
    auto m = b.build();
    m->set_normals(std::vector<vec3>(m->positions().size(), vec3(0.0f, 0.0f, 1.0f)));
    return m;
}
