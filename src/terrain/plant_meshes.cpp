/*
 * Builds plant and grass meshes from a few simple solids with fixed sizes, so equal input gives
 * equal geometry. A plant kind's shape picks the recipe and its two colours are shaded per part by
 * small factors. The collider sizes are a separate table that has to be kept in step with the
 * recipes by hand.
 */
#include "terrain/plant_meshes.h"

#include "universe/shape_builder.h"

using platform::vec3;

namespace {

constexpr int k_sides = 6;

// Directions are 60 degrees apart and wrap round: index 7 gives entry 1. The index must not be
// negative, as % would then give a negative array index.
vec3 ring_point(int i, float radius, float y) {
    // Unit directions around Y without libm, so every device builds the same mesh.
    static constexpr float k_ring[k_sides][2] = {{1.0f, 0.0f},  {0.5f, 0.8660254f},   {-0.5f, 0.8660254f},
                                                 {-1.0f, 0.0f}, {-0.5f, -0.8660254f}, {0.5f, -0.8660254f}};
    const auto& d = k_ring[i % k_sides];
    return vec3(d[0] * radius, y, d[1] * radius);
}

}  // namespace

std::unique_ptr<platform::mesh> make_plant_mesh(const plant_template& kind) {
    shape_builder b;
    const vec3 main = kind.main_color, stem = kind.stem_color;
    switch (kind.shape) {
        case plant_shape::pine:
            b.frustum(0.22f, 0.14f, 0.0f, 1.4f, stem);
            // The three cones overlap in height (1.0 to 3.0, 2.1 to 4.0, 3.1 to 4.9) and the trunk
            // ends at 1.4 inside the lowest, so no gap shows between them.
            b.frustum(1.5f, 0.0f, 1.0f, 3.0f, main);
            b.frustum(1.15f, 0.0f, 2.1f, 4.0f, main * 1.08f);
            b.frustum(0.8f, 0.0f, 3.1f, 4.9f, main * 1.16f);
            break;
        case plant_shape::broadleaf:
            b.frustum(0.28f, 0.18f, 0.0f, 2.2f, stem);
            b.limb({0.0f, 1.6f, 0.0f}, platform::normalized(vec3(0.7f, 1.0f, 0.2f)), 1.0f, 0.1f, stem);
            b.blob({0.0f, 3.2f, 0.0f}, 1.6f, 3.0f, main, 8);
            b.blob({0.9f, 2.7f, 0.5f}, 1.1f, 2.0f, main * 1.1f, 7);
            b.blob({-0.8f, 2.6f, -0.6f}, 1.0f, 1.8f, main * 0.92f, 7);
            break;
        case plant_shape::bush:
            b.blob({0.0f, 0.6f, 0.0f}, 0.9f, 1.3f, main, 7);
            b.blob({0.55f, 0.45f, 0.3f}, 0.6f, 0.9f, main * 1.12f);
            b.blob({-0.5f, 0.4f, -0.35f}, 0.55f, 0.8f, main * 0.9f);
            b.frustum(0.08f, 0.05f, 0.0f, 0.3f, stem);
            break;
        case plant_shape::cactus:
            b.frustum(0.32f, 0.26f, 0.0f, 2.6f, main);
            b.frustum(0.26f, 0.0f, 2.6f, 2.9f, main * 1.1f);
            // Each arm is a slanted limb plus an upright part that starts at its end. This limb
            // ends near (0.82, 1.2, 0), and the upright at x = 0.75 starts at y = 1.15, so the two
            // overlap; move one and the other has to follow.
            b.limb({0.25f, 1.0f, 0.0f}, platform::normalized(vec3(1.0f, 0.35f, 0.0f)), 0.6f, 0.16f, main);
            b.frustum(0.15f, 0.12f, 1.15f, 1.9f, main, 6, {0.75f, 0.0f, 0.0f});
            b.limb({-0.25f, 1.4f, 0.0f}, platform::normalized(vec3(-1.0f, 0.4f, 0.1f)), 0.5f, 0.14f, main);
            b.frustum(0.13f, 0.1f, 1.55f, 2.2f, main, 6, {-0.68f, 0.0f, 0.05f});
            // Flowers on top.
            b.blob({0.0f, 2.95f, 0.0f}, 0.18f, 0.2f, stem);
            break;
        case plant_shape::mushroom:
            b.frustum(0.18f, 0.13f, 0.0f, 1.2f, stem);
            b.frustum(1.0f, 0.0f, 1.1f, 1.75f, main);
            b.frustum(0.95f, 0.6f, 1.1f, 0.95f, stem * 0.8f, 6, vec3(0.0f), false);  // gills
            b.frustum(0.1f, 0.07f, 0.0f, 0.55f, stem, 6, {0.7f, 0.0f, 0.3f});
            b.frustum(0.42f, 0.0f, 0.5f, 0.8f, main * 1.1f, 6, {0.7f, 0.0f, 0.3f});
            break;
        case plant_shape::kelp:
            for (int i = 0; i < 4; ++i) {
                const vec3 at = ring_point(i * 2 + 1, 0.35f, 0.0f);
                const float h = 2.4f + 0.5f * float(i % 3);
                b.frustum(0.12f, 0.05f, 0.0f, h, i % 2 ? main : stem, 6, at);
                b.blob(at + vec3(0.0f, h * 0.6f, 0.0f), 0.28f, 0.9f, main * 1.1f);
            }
            break;
        case plant_shape::coral:
            b.frustum(0.45f, 0.2f, 0.0f, 0.5f, stem);
            for (int i = 0; i < 5; ++i) {
                const vec3 out = ring_point(i, 1.0f, 0.0f);
                // Adding 0.6 outward to 1 upward leans each branch about 31 degrees from vertical.
                // The longest, 1.4 at i = 2, ends at y = 0.4 + 1.4 * 0.857 = 1.6, the height
                // plant_collider_of gives for coral.
                const vec3 dir = platform::normalized(out * 0.6f + vec3(0.0f, 1.0f, 0.0f));
                const float len = 0.9f + 0.25f * float(i % 3);
                b.limb({0.0f, 0.4f, 0.0f}, dir, len, 0.12f, main);
                // Start plus direction times length is the branch's end, so the blob caps the tip.
                b.blob(vec3(0.0f, 0.4f, 0.0f) + dir * len, 0.16f, 0.3f, main * 1.15f);
            }
            break;
        // Not a real shape, so nothing is added to the builder. Naming it in place of a default
        // lets compilers warn when a new shape has no case.
        case plant_shape::count:
            break;
    }
    return b.build();
}

plant_collider_size plant_collider_of(plant_shape shape) {
    switch (shape) {
        case plant_shape::pine:
            return {0.5f, 4.9f};
        case plant_shape::broadleaf:
            return {0.5f, 4.2f};
        case plant_shape::bush:
            return {0.8f, 1.6f};
        case plant_shape::cactus:
            return {0.4f, 2.9f};
        case plant_shape::mushroom:
            return {0.3f, 1.75f};
        case plant_shape::kelp:
            return {0.5f, 3.0f};
        case plant_shape::coral:
            return {0.6f, 1.6f};
        case plant_shape::count:
            break;
    }
    return {};
}

std::unique_ptr<platform::mesh> make_grass_tuft_mesh() {
    shape_builder b;
    const vec3 white(1.0f);
    // Authored along +Y, stored along +Z: grass is placed with Z on the normal.
    const auto z_up = [](const vec3& p) { return vec3(p.x, p.z, p.y); };
    for (int i = 0; i < k_sides; ++i) {
        // A blade leans out from the centre; both windings so it shows from either side.
        const vec3 root = ring_point(i, 0.05f, 0.0f);
        // Half the blade's width, since the base runs from root - side to root + side: 0.08
        // across.
        const vec3 side = ring_point(i + 2, 0.04f, 0.0f);
        // Tips reach 0.45, 0.5 and 0.55 in turn, so the tuft's top is uneven.
        const vec3 tip = ring_point(i, 0.22f, 0.45f + 0.05f * float(i % 3));
        const vec3 normal = z_up(glm::cross(side, tip - root));
        b.triangle(z_up(root - side), z_up(root + side), z_up(tip), normal, white);
        // Same corners as the front; the opposite normal marks this as the back, and it is a
        // little darker.
        b.triangle(z_up(root - side), z_up(root + side), z_up(tip), -normal, white * 0.85f);
    }
    // Lit like the ground it grows from rather than edge-on: thin blades
    // with their own normals come out black against sunlit grass.
    auto m = b.build();
    // Has to follow build, since it replaces the blade normals and needs exactly one entry per
    // vertex. +Z is up in the stored mesh.
    m->set_normals(std::vector<vec3>(m->positions().size(), vec3(0.0f, 0.0f, 1.0f)));
    return m;
}
