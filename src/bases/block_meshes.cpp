/*
 * Builds the mesh of a base block from boxes, quads and limbs with a colour each. block_mesh picks
 * the function for a block type, which adds its parts to a fresh shape_builder, and the builder
 * then turns them into the mesh. Walls, doors and windows start from the same wall_frame and close
 * the rest with infill, so a change there alters all three. Many overlapping parts are given
 * slightly different depths, so that their faces do not share a plane and flicker.
 */
#include "bases/block_meshes.h"

#include "universe/shape_builder.h"

using platform::vec3;

namespace {

const vec3 k_panel{0.55f, 0.58f, 0.62f}, k_panel_light{0.66f, 0.68f, 0.71f}, k_trim{0.30f, 0.32f, 0.36f},
    k_dark{0.18f, 0.19f, 0.22f}, k_accent{0.92f, 0.62f, 0.16f}, k_glass{0.20f, 0.36f, 0.52f},
    k_lamp{0.55f, 0.9f, 1.0f};

constexpr float k_half = 2.0f;    // half of the 4 m grid
constexpr float k_wall_h = 1.5f;  // half a wall's height
constexpr float k_wall_t = 0.1f;  // half a wall's thickness

// A deck of four raised plates with grooves between them and a trim rim.
void deck(shape_builder& b, float y0, float y1, const vec3& plate) {
    // The trim slab stops 0.03 below y1 and the plates fill that last step, so the trim shows as
    // the rim and in the grooves.
    b.box({-k_half, y0, -k_half}, {k_half, y1 - 0.03f, k_half}, k_trim);
    const float g = 0.05f;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // With k_half 2 the plates run from -1.9 to -0.1 for i = 0 and from 0.1 to 1.9 for i =
            // 1, which leaves a 0.1 rim and a 0.2 groove.
            const float x0 = -k_half + 0.1f + float(i) * (k_half - 0.05f) + (i ? g : 0.0f);
            const float z0 = -k_half + 0.1f + float(j) * (k_half - 0.05f) + (j ? g : 0.0f);
            b.box({x0, y1 - 0.03f, z0}, {x0 + k_half - 0.15f - g, y1, z0 + k_half - 0.15f - g},
                  (i + j) % 2 ? plate : plate * 0.94f);
        }
}

void floor_mesh(shape_builder& b) {
    // The walking surface is y = 0, the block's origin height. The corner patches rise 0.005 above
    // it so that they do not share the plates' plane.
    deck(b, -0.25f, 0.0f, k_panel);
    // Hazard corners, so the grid reads from a distance.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            b.box({sx * k_half - (sx > 0 ? 0.35f : 0.0f), -0.02f, sz * k_half - (sz > 0 ? 0.35f : 0.0f)},
                  {sx * k_half + (sx < 0 ? 0.35f : 0.0f), 0.005f, sz * k_half + (sz < 0 ? 0.35f : 0.0f)},
                  k_accent);
}

// The frame every wall shares: posts at the ends, rails at top and bottom.
void wall_frame(shape_builder& b) {
    // Posts and top rail share a depth of 0.12 from the wall's middle. Their corners overlap
    // unseen because both are k_trim.
    b.box({-k_half, -k_wall_h, -k_wall_t - 0.02f}, {-k_half + 0.18f, k_wall_h, k_wall_t + 0.02f}, k_trim);
    b.box({k_half - 0.18f, -k_wall_h, -k_wall_t - 0.02f}, {k_half, k_wall_h, k_wall_t + 0.02f}, k_trim);
    // The bottom rail has another colour than the posts it crosses, so it stands 0.01 further out
    // to cover them cleanly.
    b.box({-k_half, -k_wall_h, -k_wall_t - 0.03f}, {k_half, -k_wall_h + 0.2f, k_wall_t + 0.03f}, k_dark);
    b.box({-k_half, k_wall_h - 0.16f, -k_wall_t - 0.02f}, {k_half, k_wall_h, k_wall_t + 0.02f}, k_trim);
}

// Panel infill between x0..x1 and y0..y1 with a rib on each face.
void infill(shape_builder& b, float x0, float x1, float y0, float y1) {
    // An empty or inverted rectangle adds nothing, so callers may pass the space left around an
    // opening without checking it.
    if (x1 <= x0 || y1 <= y0) return;
    b.box({x0, y0, -k_wall_t}, {x1, y1, k_wall_t}, k_panel);
    const float mid = (y0 + y1) * 0.5f;
    // Low panels get no rib: the strip over the door is 0.32 high and the one over the window
    // 0.59, both under the limit.
    if (y1 - y0 > 0.6f) {
        b.box({x0, mid - 0.04f, -k_wall_t - 0.03f}, {x1, mid + 0.04f, -k_wall_t}, k_panel_light);
        b.box({x0, mid - 0.04f, k_wall_t}, {x1, mid + 0.04f, k_wall_t + 0.03f}, k_panel_light);
    }
}

void wall_mesh(shape_builder& b) {
    wall_frame(b);
    // The opening inside wall_frame: its posts take 0.18 at each end and its rails 0.2 below and
    // 0.16 above, leaving x from -1.82 to 1.82 and y from -1.3 to 1.34. Change these together with
    // the frame.
    const float x0 = -k_half + 0.18f, x1 = k_half - 0.18f, y0 = -k_wall_h + 0.2f, y1 = k_wall_h - 0.16f;
    infill(b, x0, x1, y0, y1);
    // Vertical seams split it into three panels.
    for (float x : {-0.6f, 0.6f}) {
        // The seams stand out 0.02 and infill's rib 0.03, so the rib passes over them.
        b.box({x - 0.03f, y0, -k_wall_t - 0.02f}, {x + 0.03f, y1, -k_wall_t}, k_trim);
        b.box({x - 0.03f, y0, k_wall_t}, {x + 0.03f, y1, k_wall_t + 0.02f}, k_trim);
    }
}

void door_mesh(shape_builder& b) {
    wall_frame(b);
    const float x0 = -k_half + 0.18f, x1 = k_half - 0.18f, y0 = -k_wall_h + 0.2f, y1 = k_wall_h - 0.16f;
    // dw is half the doorway's width. dh is its top, 2.4 above the wall's foot, which is 0.9 in
    // the block's frame.
    const float dw = 0.75f, dh = -k_wall_h + 2.4f;
    // The infill goes round the doorway and stops 0.12 short of it on each side, the room the
    // jambs and lintel take.
    infill(b, x0, -dw - 0.12f, y0, y1);
    infill(b, dw + 0.12f, x1, y0, y1);
    infill(b, -dw - 0.12f, dw + 0.12f, dh + 0.12f, y1);
    // Jambs and lintel, then the two closed leaves, a touch recessed.
    b.box({-dw - 0.12f, y0, -k_wall_t - 0.04f}, {-dw, dh + 0.12f, k_wall_t + 0.04f}, k_dark);
    b.box({dw, y0, -k_wall_t - 0.04f}, {dw + 0.12f, dh + 0.12f, k_wall_t + 0.04f}, k_dark);
    b.box({-dw, dh, -k_wall_t - 0.04f}, {dw, dh + 0.12f, k_wall_t + 0.04f}, k_dark);
    // The leaves are 0.05 deep each way against the wall's 0.1, and a 0.02 gap between them marks
    // where they meet.
    b.box({-dw, y0, -0.05f}, {-0.01f, dh, 0.05f}, k_panel_light);
    b.box({0.01f, y0, -0.05f}, {dw, dh, 0.05f}, k_panel_light);
    // Each z is the near side of a 0.02 thick strip, so the pair covers -0.07 to -0.05 and 0.05 to
    // 0.07 and lies on both faces of the leaves.
    for (float z : {-0.07f, 0.05f}) {
        b.box({-dw + 0.1f, y0 + 1.0f, z}, {-0.1f, y0 + 1.08f, z + 0.02f}, k_accent);
        b.box({0.1f, y0 + 1.0f, z}, {dw - 0.1f, y0 + 1.08f, z + 0.02f}, k_accent);
    }
    // The lamp over the door, both sides.
    b.box({-0.25f, dh + 0.2f, -k_wall_t - 0.08f}, {0.25f, dh + 0.3f, k_wall_t + 0.08f}, k_lamp);
}

void window_mesh(shape_builder& b) {
    wall_frame(b);
    const float x0 = -k_half + 0.18f, x1 = k_half - 0.18f, y0 = -k_wall_h + 0.2f, y1 = k_wall_h - 0.16f;
    // The opening is 2.4 wide and 1.1 high; the four infills below close the wall around it.
    const float wx = 1.2f, wy0 = -0.35f, wy1 = 0.75f;
    infill(b, x0, -wx, y0, y1);
    infill(b, wx, x1, y0, y1);
    infill(b, -wx, wx, y0, wy0);
    infill(b, -wx, wx, wy1, y1);
    // Sill and head reach 0.08 past the opening and so cover the corners; the side pieces only
    // need to span the height between them.
    b.box({-wx - 0.08f, wy0 - 0.08f, -k_wall_t - 0.04f}, {wx + 0.08f, wy0, k_wall_t + 0.04f}, k_dark);
    b.box({-wx - 0.08f, wy1, -k_wall_t - 0.04f}, {wx + 0.08f, wy1 + 0.08f, k_wall_t + 0.04f}, k_dark);
    b.box({-wx - 0.08f, wy0, -k_wall_t - 0.04f}, {-wx, wy1, k_wall_t + 0.04f}, k_dark);
    b.box({wx, wy0, -k_wall_t - 0.04f}, {wx + 0.08f, wy1, k_wall_t + 0.04f}, k_dark);
    // The bar is 0.01 deeper than the glass on each face, so it stays visible from both sides.
    b.box({-0.03f, wy0, -0.03f}, {0.03f, wy1, 0.03f}, k_dark);  // mullion
    b.box({-wx, wy0, -0.02f}, {wx, wy1, 0.02f}, k_glass);
}

// A roof slab with an overhang, a raised rim and ribs; `glazed` leaves a
// skylight in the middle.
void roof_mesh(shape_builder& b, bool glazed) {
    // Half the roof's width: 0.15 beyond the 2.0 of the grid on every side.
    const float h = 2.15f;
    b.box({-h, 0.0f, -h}, {h, 0.1f, h}, k_dark);
    b.box({-h, 0.1f, -h}, {h, 0.3f, -h + 0.15f}, k_trim);
    b.box({-h, 0.1f, h - 0.15f}, {h, 0.3f, h}, k_trim);
    // The side rims stop where the front and back ones begin, so the corners are not built twice.
    b.box({-h, 0.1f, -h + 0.15f}, {-h + 0.15f, 0.3f, h - 0.15f}, k_trim);
    b.box({h - 0.15f, 0.1f, -h + 0.15f}, {h, 0.3f, h - 0.15f}, k_trim);
    const float in = h - 0.15f;
    if (!glazed) {
        b.box({-in, 0.1f, -in}, {in, 0.2f, in}, k_panel);
        for (float x : {-1.2f, 0.0f, 1.2f})
            b.box({x - 0.05f, 0.2f, -in}, {x + 0.05f, 0.26f, in}, k_panel_light);
        return;
    }
    // Half the skylight's width. Four plates leave a 2.4 square free in the middle, the first two
    // at full width and the other two between them.
    const float g = 1.2f;
    b.box({-in, 0.1f, -in}, {in, 0.2f, -g}, k_panel);
    b.box({-in, 0.1f, g}, {in, 0.2f, in}, k_panel);
    b.box({-in, 0.1f, -g}, {-g, 0.2f, g}, k_panel);
    b.box({g, 0.1f, -g}, {in, 0.2f, g}, k_panel);
    // The glass ends at 0.16, below the plates' 0.2, while the crossed bars rise to 0.24 and stand
    // above both.
    b.box({-g, 0.12f, -g}, {g, 0.16f, g}, k_glass);
    b.box({-0.04f, 0.12f, -g}, {0.04f, 0.24f, g}, k_dark);
    b.box({-g, 0.12f, -0.04f}, {g, 0.24f, 0.04f}, k_dark);
}

void frame_mesh(shape_builder& b) {
    const float p = 0.12f, top = 3.0f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            // Post centres lie at 1.88, so the posts' outer faces are flush with the grid edge at
            // 2.0. The feet reach 0.06 beyond it.
            const float x = sx * (k_half - p), z = sz * (k_half - p);
            b.box({x - p, 0.0f, z - p}, {x + p, top, z + p}, k_trim);
            b.box({x - p - 0.06f, 0.0f, z - p - 0.06f}, {x + p + 0.06f, 0.12f, z + p + 0.06f}, k_dark);
        }
    // Top ring and a bottom ring, then a cross brace on each side.
    for (float y : {top - 0.2f, 0.12f}) {
        // Two bars run the full width and the other two fit between them. The rings cover 2.8 to
        // 3.0 and 0.12 to 0.32, the lower one resting on top of the feet.
        b.box({-k_half, y, -k_half}, {k_half, y + 0.2f, -k_half + 2 * p}, k_panel);
        b.box({-k_half, y, k_half - 2 * p}, {k_half, y + 0.2f, k_half}, k_panel);
        b.box({-k_half, y, -k_half + 2 * p}, {-k_half + 2 * p, y + 0.2f, k_half - 2 * p}, k_panel);
        b.box({k_half - 2 * p, y, -k_half + 2 * p}, {k_half, y + 0.2f, k_half - 2 * p}, k_panel);
    }
    for (float sz : {-1.0f, 1.0f}) {
        // One diagonal per side, from 0.3 at one post to 2.8 at the other. The limb is given a
        // start, a unit direction and a length, so the last two come from the same difference.
        const vec3 from(-(k_half - p), 0.3f, sz * (k_half - p)),
            to(k_half - p, top - 0.2f, sz * (k_half - p));
        b.limb(from, glm::normalize(to - from), glm::length(to - from), 0.06f, k_accent, 4);
    }
    for (float sx : {-1.0f, 1.0f}) {
        const vec3 from(sx * (k_half - p), 0.3f, -(k_half - p)),
            to(sx * (k_half - p), top - 0.2f, k_half - p);
        b.limb(from, glm::normalize(to - from), glm::length(to - from), 0.06f, k_accent, 4);
    }
}

// A ramp up to the next floor: a ribbed plate from the front edge at
// ground level to the back edge 3 m up, on two side stringers.
void loader_mesh(shape_builder& b) {
    const float y1 = 3.0f, t = 0.15f;
    // The slope runs along (0, 3, 4), so its normal is (0, 4, -3) made unit length: (0, 0.8,
    // -0.6). Changing the rise y1 keeps this right only while the run stays 4.
    const vec3 up = glm::normalize(vec3(0.0f, 4.0f, -y1));
    const auto plate = [&](float x0, float x1, float lift, const vec3& c) {
        const vec3 a(x0, lift, -k_half), bb(x1, lift, -k_half), cc(x1, y1 + lift, k_half),
            d(x0, y1 + lift, k_half);
        b.quad(a, bb, cc, d, up, c);
    };
    plate(-k_half + 0.2f, k_half - 0.2f, 0.02f, k_panel);
    // Under side and the two stringers (triangular sides).
    b.quad({-k_half, -t, -k_half}, {k_half, -t, -k_half}, {k_half, y1 - t, k_half}, {-k_half, y1 - t, k_half},
           -up, k_dark);
    for (float sx : {-1.0f, 1.0f}) {
        // Outer and inner edge of a stringer, 0.2 apart. Multiplying by sx mirrors them, so xi
        // lies towards the middle on both sides.
        const float xo = sx * k_half, xi = sx * (k_half - 0.2f);
        const vec3 side(sx, 0.0f, 0.0f);
        b.quad({xo, -t, -k_half}, {xo, y1 - t, k_half}, {xo, y1 + 0.1f, k_half}, {xo, 0.1f, -k_half}, side,
               k_trim);
        b.quad({xi, 0.1f, -k_half}, {xi, y1 + 0.1f, k_half}, {xo, y1 + 0.1f, k_half}, {xo, 0.1f, -k_half}, up,
               k_trim);
        b.quad({xi, -t, -k_half}, {xi, y1 - t, k_half}, {xi, y1 + 0.1f, k_half}, {xi, 0.1f, -k_half}, -side,
               k_trim);
        // A post under the top end.
        b.box({xo - sx * 0.2f - 0.1f, -t, k_half - 0.2f}, {xo - sx * 0.2f + 0.1f, y1 - t, k_half}, k_dark);
    }
    // Treads across the plate.
    for (int i = 1; i < 8; ++i) {
        // Seven treads at eighths of the run, none at either end. The fourth has f = 0.5 and sits
        // at z = 0, y = 1.52, level with the plate's lift of 0.02.
        const float f = float(i) / 8.0f;
        const float z = -k_half + f * 2.0f * k_half, y = f * y1 + 0.02f;
        b.box({-k_half + 0.3f, y, z - 0.04f}, {k_half - 0.3f, y + 0.05f, z + 0.04f}, k_accent);
    }
}

void beam_mesh(shape_builder& b) {
    // An I-section: w is half the beam's width and f the thickness of its foot, cap and flanges.
    // The web fills the space between the flanges.
    const float w = 0.2f, f = 0.05f;
    b.box({-w, -k_wall_h, -w}, {w, -k_wall_h + f, w}, k_dark);          // foot
    b.box({-w, k_wall_h - f, -w}, {w, k_wall_h, w}, k_dark);            // cap
    b.box({-w, -k_wall_h + f, -w}, {w, k_wall_h - f, -w + f}, k_trim);  // flanges
    b.box({-w, -k_wall_h + f, w - f}, {w, k_wall_h - f, w}, k_trim);
    b.box({-0.03f, -k_wall_h + f, -w + f}, {0.03f, k_wall_h - f, w - f}, k_panel);  // web
    // The band is 0.01 wider than the beam all round, so it wraps the flanges without sharing
    // their faces.
    b.box({-w - 0.01f, -0.1f, -w - 0.01f}, {w + 0.01f, 0.1f, w + 0.01f}, k_accent);
}

}  // namespace

// There is no default case: a value not listed adds no parts to the builder. A new block type
// needs its own case here.
std::unique_ptr<platform::mesh> block_mesh(BaseBlockType type) {
    shape_builder b;
    switch (type) {
        case BaseBlockType::metal_floor_1:
            floor_mesh(b);
            break;
        case BaseBlockType::metal_wall_1:
            wall_mesh(b);
            break;
        case BaseBlockType::metal_roof_1:
            roof_mesh(b, false);
            break;
        case BaseBlockType::meatal_frame:
            frame_mesh(b);
            break;
        case BaseBlockType::metal_wall_door:
            door_mesh(b);
            break;
        case BaseBlockType::metal_loader:
            loader_mesh(b);
            break;
        case BaseBlockType::metal_wall_window:
            window_mesh(b);
            break;
        case BaseBlockType::metal_roof_window:
            roof_mesh(b, true);
            break;
        case BaseBlockType::metal_balka:
            beam_mesh(b);
            break;
    }
    return b.build();
}

std::unique_ptr<platform::mesh> anchor_mesh(float radius) {
    shape_builder b;
    // The argument is the size across, so half of it is passed first: 0.4 gives 0.2 and 0.4.
    b.blob(vec3(0.0f), radius * 0.5f, radius, k_lamp, 8);
    return b.build();
}
