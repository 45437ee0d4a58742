/*
 * Draws item icons on the CPU and packs them into one grid texture. Every shape is a pair of
 * signed distance functions, negative inside and positive outside, built from a few primitives by
 * union and subtraction. For each pixel, draw_item_icon turns those distances into coverage and
 * blends rim, body and detail in that order. The atlas constructor gathers the icons of the
 * catalogue's records, gives each distinct item a cell and draws it there; origin and uv later
 * find the cell through the same key and the same column count.
 */
#include "items/item_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/render.h"

namespace {

using platform::vec2;
using platform::vec3;
using platform::vec4;

// --- signed distances in icon space: x right, y up, the icon spans -1..1 ---

float circle(vec2 p, vec2 c, float r) {
    return glm::length(p - c) - r;
}

// `half` is the full half-extent, rounding included: the straight sides stay where they are and
// only the corners are pulled in. With half.x 0.75 and round 0.12, a point 0.75 to the right of
// the centre gives d.x = 0.12, and 0.12 - 0.12 = 0 puts it on the edge.
float box(vec2 p, vec2 c, vec2 half, float round = 0.0f) {
    const vec2 d = glm::abs(p - c) - half + vec2(round);
    // The first term measures points outside the shrunken box, the second points inside it. One of
    // them is zero at any point, so the sum is a single signed distance.
    return glm::length(glm::max(d, vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f) - round;
}

// A line with round ends of radius r. The two ends must differ, since the squared length of the
// line is a divisor.
float segment(vec2 p, vec2 a, vec2 b, float r) {
    const vec2 pa = p - a, ba = b - a;
    // h is the position of the nearest point along the line, 0 at a and 1 at b. The clamp is what
    // makes the ends round instead of letting the line run on.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// w is half the thickness of the band: r = 0.55 with w = 0.22 covers radii 0.33 to 0.77.
float ring(vec2 p, vec2 c, float r, float w) {
    return std::abs(glm::length(p - c) - r) - w;
}

// Signed distance to a closed outline, convex or not, with its points in either winding order. It
// needs at least one point, and neighbouring points must differ because each edge's squared length
// is a divisor.
float polygon(vec2 p, std::initializer_list<vec2> pts) {
    const std::vector<vec2> v(pts);
    // Squared distances are compared in the loop, so a single square root at the end is enough.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j trails i by one and starts at the last point, which brings in the closing edge without
    // repeating the first point in the list.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const vec2 e = v[j] - v[i];
        const vec2 w = p - v[i];
        // b runs from the nearest point of this edge to p; the clamp keeps that nearest point
        // between the two corners.
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Crossing test for a ray going right from p. All three are true for an edge that rises
        // from v[i] to v[j] with p on its left, and none is true for a falling edge with p on its
        // left. Pairing >= with < counts a corner at exactly p's height once, not twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // Each crossing flips the sign, so an odd number means inside. For the triangle (0, 0.9),
        // (0.47, -0.1), (-0.47, -0.1) and p at the origin, only the right-hand edge is crossed and
        // s ends at -1.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// The nearer shape wins, which is the union. A start value of 1e9 is therefore neutral in the
// loops below that collect several parts.
float unite(float a, float b) {
    return std::min(a, b);
}
// Negating b swaps its inside and outside, so max keeps what is in a and not in b. The zero line
// is right, though away from it the value may be smaller than the true distance.
float cut(float a, float b) {
    return std::max(a, -b);
}

// Turns the point counter-clockwise, so a shape tested with the turned point appears turned
// clockwise.
vec2 rotate(vec2 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Points inside an arc of a ring between two angles (radians).
float arc(vec2 p, float r, float w, float from, float to) {
    const float a = std::atan2(p.y, p.x);
    const float mid = 0.5f * (from + to), half = 0.5f * (to - from);
    // Brings the angle from the middle of the arc into -pi..pi, so arcs may run past pi although
    // atan2 does not. For 0.6 to 5.4 the middle is 3.0 and half is 2.4; a point at -1.0 is -4.0
    // away, which wraps to about 2.28 and so lies on the arc.
    float da = std::remainder(a - mid, 2.0f * 3.14159265f);
    if (std::abs(da) <= half) return ring(p, vec2(0.0f), r, w);
    // Beyond the sweep the nearest part is one of the two ends, each closed with a round cap of
    // radius w.
    const vec2 e1 = r * vec2(std::cos(from), std::sin(from)), e2 = r * vec2(std::cos(to), std::sin(to));
    return std::min(glm::length(p - e1), glm::length(p - e2)) - w;
}

// One shape: the silhouette (drawn in the main colour with a dark rim) and
// the details (drawn in the accent colour on top).
struct shape_fn {
    // Also gives the rim, which is this same distance widened outwards, so values just outside the
    // edge matter as well as the sign.
    std::function<float(vec2)> body;
    // Negative where the accent colour goes; draw_item_icon clips it to the body.
    std::function<float(vec2)> detail;
};

// A new shape needs its enumerator before count, its name at the same position in the reader's
// name table, and a case here; without the case it gets the plain disc at the end. The lambdas
// capture nothing, so the returned pair can outlive this call.
shape_fn shape_of(icon_shape s) {
    switch (s) {
        case icon_shape::ore:
            return {[](vec2 p) {
                        return polygon(p, {{-0.75f, -0.45f},
                                           {-0.55f, 0.35f},
                                           {-0.1f, 0.7f},
                                           {0.5f, 0.55f},
                                           {0.8f, -0.05f},
                                           {0.45f, -0.7f},
                                           {-0.35f, -0.75f}});
                    },
                    [](vec2 p) {
                        return unite(segment(p, {-0.45f, 0.1f}, {0.05f, 0.35f}, 0.07f),
                                     unite(segment(p, {0.1f, -0.15f}, {0.5f, -0.35f}, 0.06f),
                                           circle(p, {-0.2f, -0.35f}, 0.1f)));
                    }};
        case icon_shape::crystal:
            return {[](vec2 p) {
                        return polygon(p, {{0.0f, 0.9f},
                                           {0.45f, 0.45f},
                                           {0.45f, -0.45f},
                                           {0.0f, -0.9f},
                                           {-0.45f, -0.45f},
                                           {-0.45f, 0.45f}});
                    },
                    [](vec2 p) {
                        return polygon(p, {{0.0f, 0.8f}, {0.3f, 0.4f}, {0.0f, -0.2f}, {-0.15f, 0.4f}});
                    }};
        case icon_shape::gas:
            return {
                [](vec2 p) {
                    return unite(circle(p, {-0.3f, -0.25f}, 0.45f),
                                 unite(circle(p, {0.35f, -0.1f}, 0.38f), circle(p, {0.05f, 0.45f}, 0.33f)));
                },
                [](vec2 p) {
                    return unite(circle(p, {-0.45f, -0.05f}, 0.1f),
                                 unite(circle(p, {0.22f, 0.08f}, 0.08f), circle(p, {-0.05f, 0.58f}, 0.07f)));
                }};
        case icon_shape::liquid:
            return {[](vec2 p) {
                        // The triangle's base corners at (±0.47, -0.1) lie just inside the disc,
                        // which is about 0.48 wide to each side at that height, so the outline
                        // runs from point to bowl without a step.
                        return unite(circle(p, {0.0f, -0.3f}, 0.52f),
                                     polygon(p, {{0.0f, 0.9f}, {0.47f, -0.1f}, {-0.47f, -0.1f}}));
                    },
                    [](vec2 p) {
                        return segment(p, {-0.25f, -0.15f}, {-0.2f, -0.45f}, 0.08f);
                    }};
        case icon_shape::powder:
            return {[](vec2 p) {
                        // The second operand is positive below y = -0.7, so max slices the big
                        // disc flat there and leaves a mound that peaks at 0.2.
                        return std::max(circle(p, {0.0f, -0.75f}, 0.95f), -0.7f - p.y);
                    },
                    [](vec2 p) {
                        return unite(
                            circle(p, {-0.4f, -0.45f}, 0.08f),
                            unite(circle(p, {0.1f, -0.1f}, 0.08f), unite(circle(p, {0.45f, -0.5f}, 0.08f),
                                                                         circle(p, {-0.1f, -0.55f}, 0.07f))));
                    }};
        case icon_shape::ingot:
            return {
                [](vec2 p) {
                    return polygon(p, {{-0.85f, -0.45f}, {0.85f, -0.45f}, {0.55f, 0.35f}, {-0.55f, 0.35f}});
                },
                [](vec2 p) {
                    return polygon(p, {{-0.55f, 0.35f}, {0.55f, 0.35f}, {0.45f, 0.1f}, {-0.45f, 0.1f}});
                }};
        case icon_shape::plate:
            return {[](vec2 p) {
                        return box(p, {0.0f, 0.0f}, {0.75f, 0.6f}, 0.12f);
                    },
                    [](vec2 p) {
                        // One rivet for each pairing of the two x and two y values, four in all.
                        float d = 1e9f;
                        for (float x : {-0.5f, 0.5f})
                            for (float y : {-0.35f, 0.35f}) d = unite(d, circle(p, {x, y}, 0.11f));
                        return d;
                    }};
        case icon_shape::pane:
            return {[](vec2 p) {
                        return polygon(p, {{-0.75f, -0.7f}, {0.45f, -0.7f}, {0.75f, 0.7f}, {-0.45f, 0.7f}});
                    },
                    [](vec2 p) {
                        return unite(segment(p, {-0.3f, -0.3f}, {0.0f, 0.35f}, 0.05f),
                                     segment(p, {0.0f, -0.4f}, {0.2f, 0.05f}, 0.04f));
                    }};
        case icon_shape::magnet:
            return {[](vec2 p) {
                        const float bow = std::max(ring(p, {0.0f, 0.0f}, 0.55f, 0.2f), -p.y);
                        return unite(bow, unite(box(p, {-0.55f, 0.3f}, {0.2f, 0.35f}),
                                                box(p, {0.55f, 0.3f}, {0.2f, 0.35f})));
                    },
                    [](vec2 p) {
                        return unite(box(p, {-0.55f, 0.55f}, {0.2f, 0.12f}),
                                     box(p, {0.55f, 0.55f}, {0.2f, 0.12f}));
                    }};
        case icon_shape::coil:
            return {[](vec2 p) {
                        return unite(box(p, {0.0f, 0.0f}, {0.45f, 0.4f}),
                                     unite(box(p, {-0.55f, 0.0f}, {0.12f, 0.7f}, 0.05f),
                                           box(p, {0.55f, 0.0f}, {0.12f, 0.7f}, 0.05f)));
                    },
                    [](vec2 p) {
                        float d = 1e9f;
                        // Each winding rises by 0.1 from left to right, which makes the straight
                        // strokes read as wire wound round the core.
                        for (float y : {-0.25f, 0.0f, 0.25f})
                            d = unite(d, segment(p, {-0.4f, y - 0.05f}, {0.4f, y + 0.05f}, 0.04f));
                        return d;
                    }};
        case icon_shape::gear:
            return {[](vec2 p) {
                        float d = circle(p, {0.0f, 0.0f}, 0.6f);
                        // Eight teeth, one every 0.785398 radians (an eighth of a turn). A tooth
                        // spans 0.5 to 0.9 from the centre, so it overlaps the disc's 0.6 edge and
                        // leaves no gap.
                        for (int i = 0; i < 8; ++i) {
                            d = unite(
                                d, box(rotate(p, float(i) * 0.785398f), {0.0f, 0.7f}, {0.13f, 0.2f}, 0.03f));
                        }
                        return cut(d, circle(p, {0.0f, 0.0f}, 0.22f));
                    },
                    [](vec2 p) {
                        return ring(p, {0.0f, 0.0f}, 0.33f, 0.06f);
                    }};
        case icon_shape::chip:
            return {[](vec2 p) {
                        float d = box(p, {0.0f, 0.0f}, {0.55f, 0.55f}, 0.06f);
                        // Each t adds one bar across the full height and one across the full
                        // width. Both ends stick out 0.27 past the 0.55 square, so three steps
                        // give twelve pins.
                        for (float t : {-0.35f, 0.0f, 0.35f}) {
                            d = unite(d, box(p, {t, 0.0f}, {0.07f, 0.82f}));
                            d = unite(d, box(p, {0.0f, t}, {0.82f, 0.07f}));
                        }
                        return d;
                    },
                    [](vec2 p) {
                        return box(p, {0.0f, 0.0f}, {0.25f, 0.25f}, 0.04f);
                    }};
        case icon_shape::lens:
            return {[](vec2 p) {
                        return ring(p, {0.0f, 0.0f}, 0.55f, 0.22f);
                    },
                    [](vec2 p) { return arc(p, 0.55f, 0.07f, 1.9f, 2.9f); }};
        case icon_shape::orb:
            return {[](vec2 p) {
                        return circle(p, {0.0f, 0.0f}, 0.55f);
                    },
                    [](vec2 p) {
                        return unite(ring(p, {0.0f, 0.0f}, 0.78f, 0.05f), circle(p, {-0.2f, 0.2f}, 0.14f));
                    }};
        case icon_shape::canister:
            return {[](vec2 p) {
                        // The box tops out at 0.6 and the neck starts at 0.53; the overlap joins
                        // them under one rim.
                        return unite(box(p, {0.0f, -0.1f}, {0.5f, 0.7f}, 0.12f),
                                     box(p, {0.25f, 0.68f}, {0.15f, 0.15f}, 0.04f));
                    },
                    [](vec2 p) {
                        return box(p, {0.0f, -0.1f}, {0.5f, 0.12f});
                    }};
        case icon_shape::battery:
            return {[](vec2 p) {
                        // The terminal starts at 0.58, just under the case's top at 0.6, so the
                        // two merge.
                        return unite(box(p, {0.0f, -0.1f}, {0.42f, 0.7f}, 0.1f),
                                     box(p, {0.0f, 0.68f}, {0.18f, 0.1f}, 0.03f));
                    },
                    [](vec2 p) {
                        return polygon(p, {{0.1f, 0.45f},
                                           {-0.22f, -0.05f},
                                           {0.02f, -0.05f},
                                           {-0.1f, -0.6f},
                                           {0.22f, 0.0f},
                                           {-0.02f, 0.0f}});
                    }};
        case icon_shape::shield:
            return {[](vec2 p) {
                        return polygon(
                            p,
                            {{-0.7f, 0.75f}, {0.7f, 0.75f}, {0.65f, 0.0f}, {0.0f, -0.85f}, {-0.65f, 0.0f}});
                    },
                    [](vec2 p) {
                        return polygon(p, {{-0.35f, 0.4f},
                                           {0.0f, 0.1f},
                                           {0.35f, 0.4f},
                                           {0.35f, 0.15f},
                                           {0.0f, -0.2f},
                                           {-0.35f, 0.15f}});
                    }};
        case icon_shape::module:
            return {[](vec2 p) {
                        return box(p, {0.0f, 0.0f}, {0.7f, 0.5f}, 0.2f);
                    },
                    [](vec2 p) {
                        return unite(circle(p, {-0.35f, 0.0f}, 0.18f), box(p, {0.3f, 0.0f}, {0.22f, 0.07f}));
                    }};
        case icon_shape::boots:
            return {[](vec2 p) {
                        return polygon(p, {{-0.5f, 0.75f},
                                           {0.05f, 0.75f},
                                           {0.1f, -0.2f},
                                           {0.75f, -0.35f},
                                           {0.75f, -0.7f},
                                           {-0.5f, -0.7f}});
                    },
                    [](vec2 p) {
                        return unite(polygon(p, {{-0.85f, 0.45f}, {-0.5f, 0.5f}, {-0.5f, 0.15f}}),
                                     polygon(p, {{-0.9f, 0.1f}, {-0.5f, 0.1f}, {-0.5f, -0.2f}}));
                    }};
        case icon_shape::tank:
            return {[](vec2 p) {
                        // The round ends carry the vessel from -0.88 to 0.73, and the valve box
                        // begins at 0.7 to overlap it.
                        return unite(segment(p, {0.0f, -0.5f}, {0.0f, 0.35f}, 0.38f),
                                     box(p, {0.0f, 0.8f}, {0.12f, 0.1f}));
                    },
                    [](vec2 p) {
                        return box(p, {0.0f, -0.05f}, {0.38f, 0.1f});
                    }};
        case icon_shape::gun:
            return {[](vec2 p) {
                        return unite(
                            box(p, {0.05f, 0.2f}, {0.75f, 0.17f}, 0.05f),
                            polygon(p, {{-0.6f, 0.1f}, {-0.2f, 0.1f}, {-0.35f, -0.7f}, {-0.7f, -0.7f}}));
                    },
                    [](vec2 p) {
                        return unite(circle(p, {0.8f, 0.2f}, 0.12f), box(p, {0.0f, 0.2f}, {0.1f, 0.22f}));
                    }};
        case icon_shape::engine:
            return {
                [](vec2 p) {
                    return polygon(p, {{-0.35f, 0.8f}, {0.35f, 0.8f}, {0.6f, -0.1f}, {-0.6f, -0.1f}});
                },
                [](vec2 p) {
                    return polygon(
                        p,
                        {{-0.45f, -0.2f}, {0.45f, -0.2f}, {0.15f, -0.55f}, {0.0f, -0.9f}, {-0.15f, -0.55f}});
                }};
        case icon_shape::dish:
            return {[](vec2 p) {
                        // Keeps the part of the disc below y = 0.2. Cutting a second, higher disc
                        // out of it leaves a crescent from -0.35 to 0 on the centre line, and the
                        // foot starts at -0.3 to meet it.
                        const float bowl = std::max(circle(p, {0.0f, 0.35f}, 0.7f), p.y - 0.2f);
                        return unite(
                            cut(bowl, circle(p, {0.0f, 0.6f}, 0.6f)),
                            polygon(p, {{-0.15f, -0.3f}, {0.15f, -0.3f}, {0.4f, -0.85f}, {-0.4f, -0.85f}}));
                    },
                    [](vec2 p) {
                        return unite(segment(p, {0.0f, -0.2f}, {0.0f, 0.45f}, 0.05f),
                                     circle(p, {0.0f, 0.55f}, 0.11f));
                    }};
        case icon_shape::spiral:
            return {[](vec2 p) {
                        // The three bands cover radii 0.60 to 0.84, 0.34 to 0.56 and 0.10 to 0.30,
                        // so a gap of 0.04 keeps the turns apart. A wider stroke would close it.
                        return unite(
                            arc(p, 0.72f, 0.12f, -2.6f, 2.2f),
                            unite(arc(p, 0.45f, 0.11f, 0.6f, 5.4f), arc(p, 0.2f, 0.1f, -1.0f, 3.6f)));
                    },
                    [](vec2 p) {
                        return circle(p, {0.0f, 0.0f}, 0.08f);
                    }};
        case icon_shape::portal:
            return {[](vec2 p) {
                        return ring(p, {0.0f, 0.0f}, 0.6f, 0.16f);
                    },
                    [](vec2 p) {
                        return unite(polygon(p, {{-0.3f, 0.15f},
                                                 {0.1f, 0.15f},
                                                 {0.1f, 0.32f},
                                                 {0.35f, 0.0f},
                                                 {0.1f, -0.32f},
                                                 {0.1f, -0.15f},
                                                 {-0.3f, -0.15f}}),
                                     circle(p, {0.0f, 0.6f}, 0.08f));
                    }};
        case icon_shape::wrench:
            return {[](vec2 p) {
                        // The jaw is cut out of the head before the handle is added. On the
                        // diagonal the handle's round end stops near 0.41 and the cut begins near
                        // 0.44, so the handle does not fill the opening.
                        const float head =
                            cut(circle(p, {0.4f, 0.4f}, 0.38f),
                                unite(circle(p, {0.6f, 0.6f}, 0.22f), box(p, {0.75f, 0.75f}, {0.2f, 0.2f})));
                        return unite(head, segment(p, {0.3f, 0.3f}, {-0.6f, -0.6f}, 0.16f));
                    },
                    [](vec2 p) {
                        return circle(p, {-0.55f, -0.55f}, 0.07f);
                    }};
        case icon_shape::map:
            return {[](vec2 p) {
                        // Upper and lower edges zigzag together: the sheet is 1.25 high at each of
                        // the four x positions and only shifts by 0.15, which gives the look of
                        // folds.
                        return polygon(p, {{-0.8f, -0.55f},
                                           {-0.3f, -0.7f},
                                           {0.25f, -0.55f},
                                           {0.8f, -0.7f},
                                           {0.8f, 0.55f},
                                           {0.25f, 0.7f},
                                           {-0.3f, 0.55f},
                                           {-0.8f, 0.7f}});
                    },
                    [](vec2 p) {
                        // Two dashes of a route, then two crossing strokes centred on (0.5, 0.35).
                        return unite(unite(segment(p, {-0.55f, -0.3f}, {-0.15f, 0.05f}, 0.05f),
                                           segment(p, {0.05f, 0.15f}, {0.3f, 0.3f}, 0.05f)),
                                     unite(segment(p, {0.4f, 0.25f}, {0.6f, 0.45f}, 0.05f),
                                           segment(p, {0.4f, 0.45f}, {0.6f, 0.25f}, 0.05f)));
                    }};
        case icon_shape::letter:
            return {[](vec2 p) {
                        return box(p, {0.0f, 0.0f}, {0.78f, 0.52f}, 0.06f);
                    },
                    [](vec2 p) {
                        // Both strokes end at (0, -0.05), and their round ends join into the point
                        // of the flap.
                        return unite(segment(p, {-0.7f, 0.45f}, {0.0f, -0.05f}, 0.06f),
                                     segment(p, {0.7f, 0.45f}, {0.0f, -0.05f}, 0.06f));
                    }};
        case icon_shape::count:
            break;
    }
    // Reached for count and for any number without a case: a plain disc, with a detail distance so
    // large that it never gets coverage.
    return {[](vec2 p) { return circle(p, {0.0f, 0.0f}, 0.6f); }, [](vec2) { return 1e9f; }};
}

// Unpacks 0xRRGGBB into 0..1 channels: 0xff8000 becomes about (1, 0.5, 0). Bits above the lowest
// 24 are ignored.
vec4 rgb(std::uint32_t c, float a = 1.0f) {
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f, a};
}

// Lays src over dst, with colours not multiplied by alpha on either side. At coverage 0.5 over an
// opaque pixel the result is the even mix of both colours with alpha 1.
vec4 over(const vec4& dst, const vec4& src, float coverage) {
    const float a = src.a * coverage;
    const float out_a = a + dst.a * (1.0f - a);
    // Both layers are empty here, and the division below would be 0 / 0.
    if (out_a <= 0.0f) return vec4(0.0f);
    // Dividing by the new alpha keeps soft edges at full colour: coverage 0.25 over an empty pixel
    // gives src's own colour with alpha 0.25, not a darkened one.
    const vec3 c = (vec3(src) * a + vec3(dst) * dst.a * (1.0f - a)) / out_a;
    return {c, out_a};
}

}  // namespace

// Writes every pixel of the square, the transparent ones too, so whatever was there is replaced.
// size must be above zero because the pixel width is divided by it.
void draw_item_icon(const item_icon& icon, platform::texture2d& target, int x0, int y0, int size) {
    const shape_fn fn = shape_of(icon.shape);
    const vec4 fill = rgb(icon.color);
    const vec4 rim = vec4(vec3(fill) * 0.3f, 1.0f);
    const vec4 accent = rgb(icon.accent);
    const float px = 2.0f / float(size);  // one pixel in icon units
    // Tied to the pixel width, so the rim looks about two pixels wide at any icon size.
    const float rim_width = 2.2f * px;
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            // Pixel centre; a little margin keeps rims off the cell's edge.
            const vec2 p{(float(col) + 0.5f) * px - 1.0f, 1.0f - (float(row) + 0.5f) * px};
            // Enlarging the coordinate shrinks the picture: a shape edge at 0.9 lands at about
            // 0.83 of the half cell.
            const vec2 q = p * 1.08f;
            const float body = fn.body(q);
            // max intersects the detail with the body pulled in by half a rim width, so the accent
            // stays within the silhouette and leaves a thin band of the main colour along the
            // edge.
            const float detail = std::max(fn.detail(q), body + rim_width * 0.5f);
            // Softens edges over one pixel width: a distance of 0 gives 0.5, half a pixel inside
            // gives 1 and half a pixel outside gives 0.
            auto cover = [px](float d) { return std::clamp(0.5f - d / px, 0.0f, 1.0f); };
            vec4 c(0.0f);
            // The rim is painted as a whole silhouette grown by rim_width. The body then covers
            // its middle, so the order of these three layers matters.
            c = over(c, rim, cover(body - rim_width));
            // Light from above: the top of the body is brighter.
            const float shade = 0.8f + 0.3f * (q.y + 1.0f) * 0.5f;
            // The shade runs from 0.8 at q.y = -1 through 0.95 at 0 to 1.1 at 1; the min keeps
            // bright colours from going above 1.
            c = over(c, vec4(glm::min(vec3(fill) * shade, vec3(1.0f)), 1.0f), cover(body));
            c = over(c, accent, cover(detail));
            // Rows count down from the top while the texture counts up from its bottom, hence the
            // flip. In a texture 128 high, the first row of an icon at y0 = 64 goes to row 63.
            target.set_pixel(x0 + col, target.height() - 1 - (y0 + row), c);
        }
    }
}

item_icon_atlas::item_icon_atlas(const item_catalogue& catalogue, int icon_size) : m_icon_size(icon_size) {
    // All icons are gathered before anything is drawn because the texture's size depends on their
    // number. The order of the lists decides the cell numbers.
    std::vector<std::pair<item_ref, item_icon>> icons;
    for (const auto& d : catalogue.raw_materials_datas)
        icons.push_back({{item_kind::raw_material, std::int32_t(d.material_type)}, d.ico});
    for (const auto& d : catalogue.active_items_datas)
        icons.push_back({{item_kind::active_item, std::int32_t(d.active_item_type)}, d.ico});
    for (const auto& d : catalogue.player_techs_datas)
        icons.push_back({{item_kind::player_tech, std::int32_t(d.tech_type)}, d.ico});
    for (const auto& d : catalogue.spaceship_techs_datas)
        icons.push_back({{item_kind::ship_tech, std::int32_t(d.tech_type)}, d.ico});
    for (const auto& d : catalogue.tool_techs_datas)
        icons.push_back({{item_kind::tool_tech, std::int32_t(d.tech_type)}, d.ico});
    for (const auto& d : catalogue.vehicle_techs_datas)
        icons.push_back({{item_kind::vehicle_tech, std::int32_t(d.tech_type)}, d.ico});

    m_columns = 8;
    // Rounds up to whole rows: 17 icons give (17 + 7) / 8 = 3. The 7 and 8 must follow m_columns.
    // Repeated keys are counted too, so cells may stay unused, and an empty catalogue still gets
    // one row.
    const int rows = std::max(1, int((icons.size() + 7) / 8));
    m_texture = std::make_unique<platform::texture2d>(m_columns * icon_size, rows * icon_size);
    m_texture->fill(vec4(0.0f));
    m_texture->set_wrap(platform::texture_wrap::clamp);
    for (const auto& [ref, ico] : icons) {
        // The first record of a key wins, as lookups do.
        const auto key = std::pair{int(ref.kind), ref.type};
        // The key holds the kind as well as the type, so equal type numbers from different lists
        // get separate cells.
        if (m_cells.count(key)) continue;
        // Read before the insertion, so cells are numbered from 0 without gaps even when repeats
        // are skipped.
        const int cell = int(m_cells.size());
        m_cells.emplace(key, cell);
        // Cell 10 is column 2 of row 1, which at 64 pixels puts its top-left corner at (128, 64).
        draw_item_icon(ico, *m_texture, (cell % m_columns) * icon_size, (cell / m_columns) * icon_size,
                       icon_size);
    }
    m_texture->apply();
}

// Defined here because the header only forward-declares texture2d, and destroying the unique_ptr
// needs the complete type.
item_icon_atlas::~item_icon_atlas() = default;

// Repeats the constructor's cell arithmetic, so the two must change together. An item that has no
// cell gives nullopt.
std::optional<std::pair<int, int>> item_icon_atlas::origin(item_ref ref) const {
    const auto it = m_cells.find({int(ref.kind), ref.type});
    if (it == m_cells.end()) return std::nullopt;
    return std::pair{(it->second % m_columns) * m_icon_size, (it->second / m_columns) * m_icon_size};
}

std::optional<icon_uv> item_icon_atlas::uv(item_ref ref) const {
    const auto o = origin(ref);
    if (!o) return std::nullopt;
    const float w = float(m_texture->width()), h = float(m_texture->height());
    // Row 0 of the texture is its bottom; the UI reads v downwards from the
    // first row uploaded, so the top of an icon sits at the larger v.
    const float top = 1.0f - float(o->second) / h;
    const float bottom = 1.0f - float(o->second + m_icon_size) / h;
    // min holds the top-left corner, so its v is the larger one. With 64-pixel icons in a 512 by
    // 192 texture, cell 10 spans u 0.25 to 0.375 and v about 0.67 down to 0.33.
    return icon_uv{{float(o->first) / w, top}, {float(o->first + m_icon_size) / w, bottom}};
}
