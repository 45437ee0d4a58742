/*
 * Turns one template row into a coloured triangle mesh by joining cross-section rings.
 * make_part_mesh picks one shape function, which works out ring points and hands them to
 * builder::rings. That cuts each strip into triangles for tri, which fixes the winding and appends
 * to the shared arrays, and finish moves those arrays into the mesh. A shape may call rings
 * several times; the pieces simply overlap, with no welding between them.
 */
#include "ship/part_mesh.h"

#include <cmath>
#include <vector>

namespace {

using platform::vec3;
using platform::vec4;

// Flat-shaded triangles; the winding is chosen from a point inside the part
// so every face is front-facing from outside (clockwise, left-handed).
struct builder {
    // pos, nrm and col stay the same length, one entry per vertex, and idx refers to them. Corners
    // are not shared between triangles, because each face needs its own normal and colour.
    std::vector<vec3> pos, nrm;
    std::vector<vec4> col;
    std::vector<uint32_t> idx;

    void tri(vec3 a, vec3 b, vec3 c, const vec4& colour, const vec3& inside) {
        vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // Skips triangles with no area, such as those of a collapsed ring, since dividing by their
        // length would give a broken normal.
        if (len < 1e-9f) return;
        // A negative dot means the normal points back toward the inner point. Swapping two corners
        // turns the face over, and n is negated to match; its length is unchanged, so len still
        // holds.
        if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        n /= len;
        for (const vec3& p : {a, b, c}) {
            idx.push_back(static_cast<uint32_t>(pos.size()));
            pos.push_back(p);
            nrm.push_back(n);
            col.push_back(colour);
        }
    }

    // Rings of equal point counts joined in order; segment i takes colours[i].
    // Ends are closed with fans when asked.
    void rings(const std::vector<std::vector<vec3>>& rs, const std::vector<vec4>& colours, bool cap_first,
               const vec4& first_colour, bool cap_last, const vec4& last_colour) {
        auto centre = [](const std::vector<vec3>& r) {
            vec3 c(0.0f);
            for (const vec3& p : r) c += p;
            return c / static_cast<float>(r.size());
        };
        for (size_t i = 0; i + 1 < rs.size(); ++i) {
            const auto& a = rs[i];
            const auto& b = rs[i + 1];
            // The midpoint between the two ring centres serves as the inner point, so rings may be
            // listed front to back or back to front.
            const vec3 inside = (centre(a) + centre(b)) * 0.5f;
            const size_t n = a.size();
            for (size_t k = 0; k < n; ++k) {
                const size_t k1 = (k + 1) % n;
                tri(a[k], b[k], b[k1], colours[i], inside);
                tri(a[k], b[k1], a[k1], colours[i], inside);
            }
        }
        auto cap = [&](const std::vector<vec3>& r, const vec3& toward, const vec4& c) {
            const vec3 mid = centre(r);
            const vec3 inside = toward;
            for (size_t k = 0; k < r.size(); ++k) tri(mid, r[k], r[(k + 1) % r.size()], c, inside);
        };
        // The neighbouring ring's centre is the inner point, so the fan faces away from the rest
        // of the shape. A single ring has no neighbour and gets no cap.
        if (cap_first && rs.size() > 1) cap(rs.front(), centre(rs[1]), first_colour);
        if (cap_last && rs.size() > 1) cap(rs.back(), centre(rs[rs.size() - 2]), last_colour);
    }

    std::unique_ptr<platform::mesh> finish() {
        auto m = std::make_unique<platform::mesh>();
        m->set_positions(std::move(pos));
        m->set_normals(std::move(nrm));
        m->set_colors(std::move(col));
        m->set_indices(std::move(idx));
        return m;
    }
};

// An elliptic ring across z at depth z: half width w, half height h, centre
// height y. The first point sits half a side off the top so even side counts
// get flat tops and bottoms.
std::vector<vec3> ring_z(int sides, float z, float w, float h, float y = 0.0f) {
    std::vector<vec3> r;
    for (int k = 0; k < sides; ++k) {
        // With 4 sides the angles are 45, 135, 225 and 315 degrees, so the square reaches only
        // 0.707 of w and h; with 6 sides it reaches w but 0.866 of h.
        const float a = platform::k_pi * 2.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
        r.emplace_back(w * std::sin(a), y + h * std::cos(a), z);
    }
    return r;
}

// A ring across y at height y (antennas stand upright).
std::vector<vec3> ring_y(int sides, float y, float r) {
    std::vector<vec3> out;
    for (int k = 0; k < sides; ++k) {
        const float a = platform::k_pi * 2.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
        out.emplace_back(r * std::sin(a), y, r * std::cos(a));
    }
    return out;
}

vec4 shade(const vec4& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

const vec4 k_glass{0.10f, 0.17f, 0.26f, 1.0f};
const vec4 k_dark{0.07f, 0.07f, 0.08f, 1.0f};

void body(builder& b, const ship_part_template& t) {
    const float l = t.size.z * 0.5f, w = t.size.x * 0.5f, h = t.size.y * 0.5f;
    // f is 1 with no taper and 0 at taper 1, which takes the front ring's half width from 0.9 w to
    // 0.25 w. Only the rings ahead of the middle use it.
    const float f = 1.0f - t.taper;
    b.rings({ring_z(t.sides, -l, w * 0.9f, h * 0.9f), ring_z(t.sides, -l * 0.7f, w, h),
             ring_z(t.sides, -l * 0.12f, w, h), ring_z(t.sides, l * 0.12f, w * (0.5f + 0.5f * f), h),
             ring_z(t.sides, l * 0.7f, w * (0.3f + 0.7f * f), h * (0.5f + 0.5f * f)),
             ring_z(t.sides, l, w * (0.25f + 0.65f * f), h * (0.45f + 0.45f * f))},
            {t.color, t.color, t.accent, t.color, shade(t.color, 0.85f)}, true, shade(t.color, 0.6f), true,
            shade(t.color, 0.6f));
}

void cabin(builder& b, const ship_part_template& t) {
    const float l = t.size.z * 0.5f, w = t.size.x * 0.5f, h = t.size.y * 0.5f;
    // Taper narrows only the ring at 0.6 l; the tip stays at 0.12 of w and h. The ring centres
    // sink toward the front, so the nose droops.
    const float nose = 1.0f - t.taper;
    b.rings({ring_z(t.sides, -l, w * 0.95f, h * 0.95f), ring_z(t.sides, -l * 0.55f, w, h),
             ring_z(t.sides, l * 0.1f, w * 0.95f, h * 0.85f, -h * 0.05f),
             ring_z(t.sides, l * 0.6f, w * (0.35f + 0.5f * nose), h * (0.4f + 0.4f * nose), -h * 0.2f),
             ring_z(t.sides, l, w * 0.12f, h * 0.12f, -h * 0.3f)},
            {t.accent, t.color, t.color, t.color}, true, shade(t.color, 0.6f), true, t.accent);
    // The canopy: a dark glass bubble over the front half.
    const int s = std::max(t.sides, 6);
    b.rings({ring_z(s, -l * 0.35f, w * 0.45f, h * 0.2f, h * 0.62f),
             ring_z(s, -l * 0.05f, w * 0.62f, h * 0.42f, h * 0.55f),
             ring_z(s, l * 0.3f, w * 0.5f, h * 0.3f, h * 0.42f),
             ring_z(s, l * 0.55f, w * 0.2f, h * 0.12f, h * 0.25f)},
            {k_glass, k_glass, k_glass}, true, k_glass, true, k_glass);
}

// A wing is lofted from root (x = 0) to tip (x = span) through airfoil
// sections in the y-z plane; the last strip is the accent.
void wing(builder& b, const ship_part_template& t) {
    const float span = t.size.x, c0 = t.size.z, th = t.size.y * 0.5f;
    auto section = [&](float u) {
        // With size.z 4, taper 0.5 and sweep 1 the tip chord is 2 and its centre lies at z = -1,
        // so the leading edge is at 0 and the trailing edge at -2. sweep is a distance, not a
        // share of the chord.
        const float chord = c0 * (1.0f - t.taper * u);
        const float zc = -t.sweep * u;
        const float thick = th * (1.0f - 0.5f * u);
        const float x = span * u;
        const float lead = zc + chord * 0.5f, trail = zc - chord * 0.5f;
        return std::vector<vec3>{
            {x, 0.0f, lead},  {x, thick, zc + chord * 0.2f},          {x, thick * 0.6f, zc - chord * 0.25f},
            {x, 0.0f, trail}, {x, -thick * 0.6f, zc - chord * 0.25f}, {x, -thick, zc + chord * 0.2f}};
    };
    b.rings({section(0.0f), section(0.45f), section(0.85f), section(1.0f)}, {t.color, t.color, t.accent},
            true, t.color, true, t.accent);
}

void tracer(builder& b, const ship_part_template& t) {
    const float l = t.size.z * 0.5f, w = t.size.x * 0.5f, h = t.size.y * 0.5f;
    // Listed from the front (+l) to the rear. The last ring gets no cap, which leaves the bell
    // open, so the colour passed after it has no effect.
    b.rings({ring_z(t.sides, l, w * 0.55f, h * 0.55f), ring_z(t.sides, l * 0.6f, w * 0.75f, h * 0.75f),
             ring_z(t.sides, l * 0.1f, w * 0.8f, h * 0.8f), ring_z(t.sides, -l * 0.1f, w * 0.78f, h * 0.78f),
             ring_z(t.sides, -l * 0.6f, w * 0.85f, h * 0.85f), ring_z(t.sides, -l, w, h)},
            {t.color, t.color, t.accent, shade(t.color, 0.7f), shade(t.color, 0.5f)}, true, t.color, false,
            k_dark);
    // The glowing throat, set a little inside the bell.
    b.rings(
        {ring_z(t.sides, -l * 0.92f, w * 0.88f, h * 0.88f), ring_z(t.sides, -l * 0.7f, w * 0.5f, h * 0.5f)},
        {k_dark}, false, k_dark, true, shade(t.accent, 1.0f));
}

void turbine(builder& b, const ship_part_template& t) {
    const float l = t.size.z * 0.5f, w = t.size.x * 0.5f, h = t.size.y * 0.5f;
    // A dark cap closes the intake at l. The spinner's base sits behind it at 0.95 l and needs no
    // cap, while its tip at 1.12 l makes the mesh and its bounds longer than size.z.
    b.rings({ring_z(t.sides, l, w, h), ring_z(t.sides, l * 0.8f, w * 0.92f, h * 0.92f),
             ring_z(t.sides, -l * 0.5f, w * 0.86f, h * 0.86f), ring_z(t.sides, -l, w * 0.6f, h * 0.6f)},
            {t.accent, t.color, shade(t.color, 0.7f)}, true, k_dark, true, k_dark);
    // The spinner in the intake.
    b.rings(
        {ring_z(t.sides, l * 0.95f, w * 0.32f, h * 0.32f), ring_z(t.sides, l * 1.12f, w * 0.04f, h * 0.04f)},
        {t.accent}, false, t.accent, true, t.accent);
}

void antenna(builder& b, const ship_part_template& t) {
    const float hgt = t.size.y, r = t.size.x * 0.5f;
    const int s = std::max(t.sides, 4);
    // The floors keep a very small template visible: a size.x of 0.4 gives r 0.2 and a mast of
    // 0.05 instead of 0.024.
    const float mast = std::max(r * 0.12f, 0.05f);
    b.rings({ring_y(4, 0.0f, std::max(r * 0.6f, 0.2f)), ring_y(4, hgt * 0.1f, std::max(r * 0.45f, 0.15f))},
            {t.color}, true, t.color, true, t.color);
    b.rings({ring_y(s, hgt * 0.1f, mast), ring_y(s, hgt * 0.8f, mast * 0.7f)}, {t.color}, false, t.color,
            true, t.color);
    // taper picks the head: above 0 it is the dish rim's radius as a share of r, otherwise a ball
    // is made.
    if (t.taper > 0.0f) {
        // A dish looking up and forward.
        b.rings({ring_y(s, hgt * 0.7f, mast), ring_y(s, hgt * 0.85f, r * t.taper * 0.6f),
                 ring_y(s, hgt, r * t.taper)},
                {t.accent, t.accent}, true, t.accent, true, shade(t.accent, 0.7f));
    } else {
        // A beacon ball.
        const float br = std::max(r * 0.35f, 0.12f);
        const float c = hgt - br;
        b.rings({ring_y(s, c - br, br * 0.2f), ring_y(s, c - br * 0.6f, br * 0.8f), ring_y(s, c, br),
                 ring_y(s, c + br * 0.6f, br * 0.8f), ring_y(s, c + br, br * 0.2f)},
                {t.accent, t.accent, t.accent, t.accent}, true, t.accent, true, t.accent);
    }
}

}  // namespace

std::unique_ptr<platform::mesh> make_part_mesh(const ship_part_template& t) {
    builder b;
    // There is no default: a shape value outside these cases leaves the builder empty, and an
    // empty mesh is returned.
    switch (t.shape) {
        case part_shape::cabin:
            cabin(b, t);
            break;
        case part_shape::body:
            body(b, t);
            break;
        case part_shape::wing:
            wing(b, t);
            break;
        case part_shape::tracer:
            tracer(b, t);
            break;
        case part_shape::turbine:
            turbine(b, t);
            break;
        case part_shape::antenna:
            antenna(b, t);
            break;
    }
    return b.finish();
}

platform::vec3 flame_point(const ship_part_template& t) {
    return {0.0f, 0.0f, -t.size.z * 0.5f};
}
