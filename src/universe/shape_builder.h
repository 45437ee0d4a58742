#pragma once
// Flat-shaded procedural meshes from boxes, cones, frustums and balls, with
// colours baked into the vertices (one material serves a whole object).
// Used for the plants and the special places, which are built from a few
// parameters rather than authored models.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

class shape_builder {
public:
    // Front faces are clockwise, (b - a) x (c - a) pointing out; `out` says
    // which side is the outside.
    void triangle(platform::vec3 a, platform::vec3 b, platform::vec3 c, const platform::vec3& out,
                  const platform::vec3& color);
    void quad(const platform::vec3& a, const platform::vec3& b, const platform::vec3& c,
              const platform::vec3& d, const platform::vec3& out, const platform::vec3& color);
    // Axis-aligned box between two corners; the top a little lighter, the
    // bottom darker, so its shape reads in flat light.
    void box(const platform::vec3& lo, const platform::vec3& hi, const platform::vec3& color);
    // Round (`sides` faces) from radius r0 at y0 to r1 at y1, centred on `at`;
    // r1 = 0 makes a cone. Caps where the radius is not zero.
    void frustum(float r0, float r1, float y0, float y1, const platform::vec3& color, int sides = 6,
                 const platform::vec3& at = platform::vec3(0.0f), bool caps = true);
    // A faceted ball of the given radius and height.
    void blob(const platform::vec3& at, float radius, float height, const platform::vec3& color,
              int sides = 6);
    // A thin frustum from `from` along the unit `dir`.
    void limb(const platform::vec3& from, const platform::vec3& dir, float length, float radius,
              const platform::vec3& color, int sides = 6);

    size_t vertex_count() const { return m_positions.size(); }
    std::unique_ptr<platform::mesh> build();

private:
    std::vector<platform::vec3> m_positions;
    std::vector<platform::vec4> m_colors;
    std::vector<std::uint32_t> m_indices;
};
