/*
 * Collects coloured triangles in three parallel arrays and turns them into a mesh. Boxes,
 * frustums, blobs and limbs all come down to triangle(), which fixes the winding and appends the
 * vertices, so shapes can be added in any order before build(). Handing over the mesh empties the
 * builder for the next one.
 */
#include "universe/shape_builder.h"

#include <cmath>

using platform::vec3;
using platform::vec4;

void shape_builder::triangle(vec3 a, vec3 b, vec3 c, const vec3& out, const vec3& color) {
    // Callers may pass corners in either order: a normal that points away from `out` is flipped by
    // swapping two of them.
    if (glm::dot(glm::cross(b - a, c - a), out) < 0.0f) std::swap(b, c);
    for (const vec3& p : {a, b, c}) {
        // Each triangle gets three vertices of its own, so recalculate_normals has no shared
        // corners to smooth over and the faces stay flat.
        m_indices.push_back(std::uint32_t(m_positions.size()));
        m_positions.push_back(p);
        // Shading factors above 1, such as the 1.12 of a box top, can push a bright colour out of
        // range, hence the clamp.
        m_colors.push_back(vec4(glm::clamp(color, vec3(0.0f), vec3(1.0f)), 1.0f));
    }
}

void shape_builder::quad(const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec3& out,
                         const vec3& color) {
    // The corners must run around the edge in order, since the split is along the diagonal a to c.
    triangle(a, b, c, out, color);
    triangle(a, c, d, out, color);
}

void shape_builder::box(const vec3& lo, const vec3& hi, const vec3& color) {
    const vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                       {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    quad(p[4], p[5], p[6], p[7], {0, 1, 0}, color * 1.12f);
    quad(p[0], p[1], p[2], p[3], {0, -1, 0}, color * 0.6f);
    quad(p[0], p[1], p[5], p[4], {0, 0, -1}, color * 0.9f);
    quad(p[3], p[2], p[6], p[7], {0, 0, 1}, color * 0.95f);
    quad(p[0], p[3], p[7], p[4], {-1, 0, 0}, color * 0.8f);
    quad(p[1], p[2], p[6], p[5], {1, 0, 0}, color);
}

namespace {

vec3 ring(int i, int sides, float radius, float y) {
    // The modulo makes the last face end on exactly the same point as the first one starts,
    // leaving no rounding gap.
    const double a = 6.283185307179586 * double(i % sides) / double(sides);
    return vec3(float(std::cos(a)) * radius, y, float(std::sin(a)) * radius);
}

}  // namespace

void shape_builder::frustum(float r0, float r1, float y0, float y1, const vec3& color, int sides,
                            const vec3& at, bool caps) {
    sides = std::max(sides, 3);
    const vec3 bottom = at + vec3(0.0f, y0, 0.0f), top = at + vec3(0.0f, y1, 0.0f);
    // When y1 lies below y0, as in the lower half of a blob, the caps have to face the other way.
    const float dir = y1 >= y0 ? 1.0f : -1.0f;
    for (int i = 0; i < sides; ++i) {
        const vec3 p0 = at + ring(i, sides, r0, y0), q0 = at + ring(i + 1, sides, r0, y0);
        const vec3 p1 = at + ring(i, sides, r1, y1), q1 = at + ring(i + 1, sides, r1, y1);
        const vec3 out = (p0 + q0) * 0.5f - bottom;
        // Alternate faces a little lighter so round shapes read as round.
        const vec3 c = color * (i % 2 ? 1.0f : 0.86f);
        // A cone narrows to a point, so one triangle per side is enough and there is no top cap.
        // Six sides with caps take 72 vertices as a frustum and 36 as a cone.
        if (r1 > 0.0f) {
            quad(p0, q0, q1, p1, out, c);
            if (caps) triangle(p1, q1, top, vec3(0.0f, dir, 0.0f), color * 1.1f);
        } else {
            triangle(p0, q0, top, out, c);
        }
        if (caps && r0 > 0.0f) triangle(p0, q0, bottom, vec3(0.0f, -dir, 0.0f), color * 0.6f);
    }
}

void shape_builder::blob(const vec3& at, float radius, float height, const vec3& color, int sides) {
    // Two cones share the wide ring at `at`, with tips half the height above and below. Caps are
    // off because they would lie hidden inside.
    frustum(radius, 0.0f, 0.0f, height * 0.5f, color, sides, at, false);
    frustum(radius, 0.0f, 0.0f, -height * 0.5f, color * 0.8f, sides, at, false);
}

void shape_builder::limb(const vec3& from, const vec3& dir, float length, float radius, const vec3& color,
                         int sides) {
    const platform::quat q = platform::from_to_rotation(vec3(0.0f, 1.0f, 0.0f), dir);
    // Only the vertices added from here on are turned and moved; earlier shapes in the builder
    // must stay where they are.
    const size_t first = m_positions.size();
    frustum(radius, radius * 0.7f, 0.0f, length, color, sides);
    for (size_t i = first; i < m_positions.size(); ++i) m_positions[i] = from + q * m_positions[i];
}

std::unique_ptr<platform::mesh> shape_builder::build() {
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(m_positions));
    m->set_colors(std::move(m_colors));
    m->set_indices(std::move(m_indices));
    m->recalculate_normals();
    // Moved-from vectors have no guaranteed content, so they are cleared explicitly before the
    // builder is used again.
    m_positions.clear();
    m_colors.clear();
    m_indices.clear();
    return m;
}
