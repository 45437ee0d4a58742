/*
 * Builds the meshes of the special places from boxes, frustums and other simple shapes, and
 * registers object templates that use them. For each entry of the generator data,
 * register_place_templates calls meshes_for, which picks the builder of that kind; the builder
 * fills one shape_builder for the solid model and another for the lamps, and adds a collider box.
 * The result is made once, at registration, and kept by the template's closure. Creating a place
 * later only builds the object tree around those shared meshes.
 */
#include "universe/planet_places.h"

#include <map>
#include <memory>

#include "platform/log.h"
#include "platform/physics.h"
#include "universe/scan_objects.h"
#include "universe/shape_builder.h"

using platform::vec3;

namespace {

// The two parts of a place's look: the model, always there, and the lamps
// that light up when the player is near.
struct place_meshes {
    // These are the owning pointers; renderers receive bare ones, so the struct has to live as
    // long as objects draw with it.
    std::unique_ptr<platform::mesh> model, lights;
    // The default centre is half the default height, which stands the box on y = 0. A builder that
    // changes a height has to change the centre with it.
    vec3 collider_size{4.0f};
    vec3 collider_center{0.0f, 2.0f, 0.0f};
};

const vec3 k_concrete{0.62f, 0.62f, 0.6f}, k_glass{0.18f, 0.3f, 0.45f}, k_lamp{1.0f, 0.85f, 0.45f},
    k_dark{0.22f, 0.22f, 0.24f}, k_white{0.9f, 0.9f, 0.88f}, k_red{0.72f, 0.16f, 0.12f};

// A footing that reaches below the levelled ground, so a slight slope at
// the edge never shows a gap under the walls.
void footing(shape_builder& b, float half_x, float half_z) {
    b.box({-half_x, -2.0f, -half_z}, {half_x, 0.15f, half_z}, k_dark);
}

// Window panes on the four walls of a box, one row per floor, standing
// `out` proud of the walls (lamps go a little further out than the glass).
void windows(shape_builder& b, const vec3& lo, const vec3& hi, int floors, int per_side, const vec3& color,
             float out = 0.08f) {
    // Panes fill 35 to 80 percent of a floor's height and 20 to 80 percent of their share of the
    // wall. For lo.y 2.5, hi.y 12 and three floors, a floor is 3.17 high and the lowest panes run
    // from about 3.61 to 5.03. With three panes on a wall from -5.5 to 5.5, the first spans about
    // -4.77 to -2.57.
    const float floor_h = (hi.y - lo.y) / float(floors);
    for (int f = 0; f < floors; ++f) {
        const float y0 = lo.y + floor_h * (float(f) + 0.35f), y1 = lo.y + floor_h * (float(f) + 0.8f);
        for (int i = 0; i < per_side; ++i) {
            const float t0 = (float(i) + 0.2f) / float(per_side), t1 = (float(i) + 0.8f) / float(per_side);
            const float x0 = lo.x + (hi.x - lo.x) * t0, x1 = lo.x + (hi.x - lo.x) * t1;
            const float z0 = lo.z + (hi.z - lo.z) * t0, z1 = lo.z + (hi.z - lo.z) * t1;
            b.box({x0, y0, hi.z}, {x1, y1, hi.z + out}, color);
            b.box({x0, y0, lo.z - out}, {x1, y1, lo.z}, color);
            b.box({hi.x, y0, z0}, {hi.x + out, y1, z1}, color);
            b.box({lo.x - out, y0, z0}, {lo.x, y1, z1}, color);
        }
    }
}

place_meshes bulding_meshes() {
    shape_builder m, l;
    footing(m, 6.0f, 5.5f);
    m.box({-5.5f, 0.0f, -5.0f}, {5.5f, 12.0f, 5.0f}, k_concrete);
    m.box({-5.8f, 12.0f, -5.3f}, {5.8f, 12.5f, 5.3f}, k_dark);      // roof edge
    m.box({-1.5f, 12.5f, -1.5f}, {1.5f, 14.0f, 1.5f}, k_concrete);  // stair house
    m.box({-1.0f, 0.0f, 5.0f}, {1.0f, 2.4f, 5.15f}, k_dark);        // door
    // The glass starts at 2.5, just above the top of the door at 2.4, so no pane can cross it.
    windows(m, {-5.5f, 2.5f, -5.0f}, {5.5f, 12.0f, 5.0f}, 3, 3, k_glass);
    // The lit bottom row: the first floor's panes, a hair in front of the glass.
    windows(l, {-5.5f, 2.5f, -5.0f}, {5.5f, 2.5f + 9.5f / 3.0f, 5.0f}, 1, 3, k_lamp, 0.12f);
    l.box({-0.6f, 2.5f, 5.15f}, {0.6f, 2.8f, 5.3f}, k_lamp);
    // The collider follows the walls, 11 by 10, and leaves out the roof's overhang; its height of
    // 14 takes in the stair house.
    return {m.build(), l.build(), {11.0f, 14.0f, 10.0f}, {0.0f, 7.0f, 0.0f}};
}

place_meshes lab_meshes() {
    shape_builder m, l;
    m.frustum(6.9f, 6.9f, -2.0f, 0.15f, k_dark, 16);  // round footing
    m.frustum(6.5f, 6.5f, 0.0f, 3.0f, k_white, 16);
    // Dome: a stack of rings narrowing to the top.
    const float rs[] = {6.5f, 6.1f, 5.0f, 3.2f, 0.0f};
    // Five radii make four rings, each 1.3 high and starting at the radius where the one below
    // ended, so the dome has no gaps. Ring 1 narrows from 6.1 at y 4.3 to 5.0 at y 5.6, and the
    // last closes to a point at 8.2. Another radius needs a higher loop bound.
    for (int i = 0; i < 4; ++i)
        m.frustum(rs[i], rs[i + 1], 3.0f + 1.3f * float(i), 3.0f + 1.3f * float(i + 1), k_white * 0.97f, 16);
    m.frustum(6.55f, 6.55f, 1.2f, 2.0f, k_glass, 16, vec3(0.0f), false);  // window band
    m.box({-1.2f, 0.0f, 6.2f}, {1.2f, 2.5f, 7.6f}, k_concrete);           // airlock
    // Antenna with a dish at the side.
    m.frustum(0.15f, 0.1f, 0.0f, 9.0f, k_dark, 6, {7.5f, 0.0f, -3.0f});
    m.frustum(0.2f, 1.8f, 9.0f, 9.9f, k_white, 12, {7.5f, 0.0f, -3.0f});
    // Wall, glass and lamp band sit at radii 6.5, 6.55 and 6.6, each just outside the last. The
    // lamp band is also lower than the glass, which leaves a rim of glass above and below it.
    l.frustum(6.6f, 6.6f, 1.3f, 1.9f, vec3(0.55f, 0.95f, 1.0f), 16, vec3(0.0f), false);
    l.blob({7.5f, 10.2f, -3.0f}, 0.25f, 0.4f, k_red * 1.3f);
    return {m.build(), l.build(), {13.0f, 8.0f, 13.0f}, {0.0f, 4.0f, 0.0f}};
}

place_meshes house_meshes() {
    shape_builder m, l;
    footing(m, 4.0f, 5.0f);
    const vec3 walls{0.86f, 0.78f, 0.62f}, roof{0.55f, 0.22f, 0.16f};
    m.box({-3.5f, 0.0f, -4.5f}, {3.5f, 3.4f, 4.5f}, walls);
    // Pitched roof: two slopes and two gables.
    const vec3 a{-3.9f, 3.3f, -4.9f}, bq{3.9f, 3.3f, -4.9f}, c{3.9f, 3.3f, 4.9f}, d{-3.9f, 3.3f, 4.9f};
    const vec3 ridge0{0.0f, 6.0f, -4.9f}, ridge1{0.0f, 6.0f, 4.9f};
    // The eaves reach 0.4 past the walls on all four sides. The direction after the corners points
    // away from the house, left and up for this slope, right and up for the next.
    m.quad(a, ridge0, ridge1, d, {-1.0f, 1.0f, 0.0f}, roof);
    m.quad(bq, c, ridge1, ridge0, {1.0f, 1.0f, 0.0f}, roof * 0.9f);
    // The gable must stay under the roof: its peak is at 5.8 below a ridge at 6.0, and its lower
    // corners are at 3.4 where the roof passes at about 3.58.
    m.triangle({-3.5f, 3.4f, -4.5f}, {3.5f, 3.4f, -4.5f}, {0.0f, 5.8f, -4.5f}, {0, 0, -1}, walls * 0.92f);
    m.triangle({-3.5f, 3.4f, 4.5f}, {3.5f, 3.4f, 4.5f}, {0.0f, 5.8f, 4.5f}, {0, 0, 1}, walls * 0.95f);
    m.box({1.6f, 4.5f, -2.5f}, {2.4f, 6.8f, -1.7f}, k_red * 0.8f);  // chimney
    m.box({-0.7f, 0.0f, 4.5f}, {0.7f, 2.2f, 4.62f}, roof * 0.7f);   // door
    windows(m, {-3.5f, 0.4f, -4.5f}, {3.5f, 3.4f, 4.5f}, 1, 2, k_glass);
    // Same box, floor count and pane count as the glass, so the lit panes cover the dark ones
    // exactly; change both calls together.
    windows(l, {-3.5f, 0.4f, -4.5f}, {3.5f, 3.4f, 4.5f}, 1, 2, k_lamp, 0.12f);
    return {m.build(), l.build(), {7.0f, 6.0f, 9.0f}, {0.0f, 3.0f, 0.0f}};
}

place_meshes obelisk_meshes() {
    shape_builder m, l;
    const vec3 stone{0.24f, 0.22f, 0.26f};
    m.box({-2.4f, -2.0f, -2.4f}, {2.4f, 0.4f, 2.4f}, stone * 1.3f);
    m.box({-1.7f, 0.4f, -1.7f}, {1.7f, 0.9f, 1.7f}, stone * 1.2f);
    m.frustum(1.3f, 0.75f, 0.9f, 11.0f, stone, 4);
    // Starts at the radius and height where the shaft ends, 0.75 at y 11, so the two join without
    // a step.
    m.frustum(0.75f, 0.0f, 11.0f, 12.4f, vec3(0.85f, 0.7f, 0.3f), 4);  // gilded tip
    // Runes up each face, lit as the player arrives.
    for (int i = 0; i < 5; ++i) {
        // Each step goes 1.7 up and makes the bar narrower. The distance r shrinks by 0.055 per
        // unit of height, close to the shaft's own taper of 0.55 over 10.1, so the bars keep near
        // the surface. The last one, i = 4, sits at y 8.8 with w 0.23 and r about 0.85. A change
        // to the shaft has to be carried over here.
        const float y = 2.0f + 1.7f * float(i), w = 0.35f - 0.03f * float(i),
                    r = 1.22f - 0.055f * float(i) * 1.7f;
        // The bars go on the +Z side and, in the next line, on the -Z side.
        l.box({-w, y, r}, {w, y + 0.8f, r + 0.1f}, vec3(0.4f, 0.9f, 1.0f));
        l.box({-w, y, -r - 0.1f}, {w, y + 0.8f, -r}, vec3(0.4f, 0.9f, 1.0f));
    }
    return {m.build(), l.build(), {2.6f, 12.4f, 2.6f}, {0.0f, 6.2f, 0.0f}};
}

place_meshes library_meshes() {
    shape_builder m, l;
    const vec3 marble{0.88f, 0.85f, 0.78f};
    footing(m, 7.5f, 6.0f);
    m.box({-7.0f, 0.0f, -5.5f}, {7.0f, 0.5f, 5.5f}, marble * 0.9f);  // steps
    m.box({-6.3f, 0.5f, -5.0f}, {6.3f, 1.0f, 5.0f}, marble * 0.95f);
    m.box({-6.0f, 1.0f, -4.8f}, {6.0f, 7.0f, 1.2f}, marble * 0.9f);  // hall behind the columns
    // Six columns, two units apart from x = -5 to 5, stand in front of the hall. They run from the
    // top step at y 1 to the underside of the architrave at 7, so those heights belong together.
    for (int i = 0; i < 6; ++i)
        m.frustum(0.45f, 0.38f, 1.0f, 7.0f, marble, 10, {-5.0f + 2.0f * float(i), 0.0f, 3.6f});
    m.box({-6.4f, 7.0f, -5.2f}, {6.4f, 7.7f, 4.6f}, marble);  // architrave
    // Pediment: a low triangular gable over the columns.
    m.triangle({-6.4f, 7.7f, 4.6f}, {6.4f, 7.7f, 4.6f}, {0.0f, 9.6f, 4.6f}, {0, 0, 1}, marble);
    // The roof rises 1.9 over a half width of 6.4, and the direction (-1, 3, 0) is roughly square
    // to that shallow slope.
    m.quad({-6.4f, 7.7f, 4.6f}, {0.0f, 9.6f, 4.6f}, {0.0f, 9.6f, -5.2f}, {-6.4f, 7.7f, -5.2f}, {-1, 3, 0},
           vec3(0.5f, 0.35f, 0.3f));
    m.quad({6.4f, 7.7f, 4.6f}, {0.0f, 9.6f, 4.6f}, {0.0f, 9.6f, -5.2f}, {6.4f, 7.7f, -5.2f}, {1, 3, 0},
           vec3(0.45f, 0.32f, 0.28f));
    m.box({-1.2f, 1.0f, 1.2f}, {1.2f, 4.5f, 1.3f}, vec3(0.35f, 0.22f, 0.14f));  // doors
    l.box({-1.0f, 4.7f, 1.2f}, {1.0f, 5.5f, 1.35f}, k_lamp);
    for (int i = 0; i < 2; ++i) l.blob({i ? 3.0f : -3.0f, 5.5f, 1.4f}, 0.3f, 0.5f, k_lamp);
    return {m.build(), l.build(), {13.0f, 9.6f, 11.0f}, {0.0f, 4.8f, 0.0f}};
}

place_meshes lighthouse_meshes() {
    shape_builder m, l;
    footing(m, 3.5f, 3.5f);
    m.frustum(3.2f, 3.0f, 0.0f, 1.2f, k_dark * 1.6f, 12);
    // Tapering tower in red and white bands.
    const float h = 15.0f, bands = 6.0f;
    for (int i = 0; i < int(bands); ++i) {
        // A band is 2.5 high and loses 1/6 of radius, each starting where the previous one
        // stopped. Band 0 goes from y 1.2 to 3.7 and from radius 2.4 to about 2.23; band 5 ends at
        // y 16.2, where the gallery begins. The count is a float so that these divisions keep
        // their fractions.
        const float y0 = 1.2f + h * float(i) / bands, y1 = 1.2f + h * float(i + 1) / bands;
        const float r0 = 2.4f - 1.0f * float(i) / bands, r1 = 2.4f - 1.0f * float(i + 1) / bands;
        m.frustum(r0, r1, y0, y1, i % 2 ? k_red : k_white, 12, vec3(0.0f), false);
    }
    m.frustum(2.2f, 2.2f, 16.2f, 16.6f, k_dark, 12);  // gallery
    m.frustum(1.1f, 1.1f, 16.6f, 18.6f, k_glass, 8);  // lantern room
    m.frustum(1.4f, 0.0f, 18.6f, 20.0f, k_red, 8);
    m.box({-0.6f, 1.2f, 2.2f}, {0.6f, 3.2f, 2.5f}, k_dark);
    l.frustum(0.9f, 0.9f, 16.8f, 18.4f, vec3(1.0f, 0.95f, 0.6f), 8);
    return {m.build(), l.build(), {4.8f, 20.0f, 4.8f}, {0.0f, 10.0f, 0.0f}};
}

place_meshes connection_station_meshes() {
    shape_builder m, l;
    const vec3 steel{0.55f, 0.57f, 0.6f};
    footing(m, 4.5f, 4.5f);
    m.box({-4.0f, 0.0f, -4.0f}, {4.0f, 0.4f, 4.0f}, k_concrete);
    // Lattice mast: four legs leaning in, rungs between them.
    const float top = 17.0f;
    // Feet and heads go round the square in the same order. The legs pair them by index, and the
    // rungs count on index i + 1 being a neighbour, not the opposite corner.
    const vec3 feet[4] = {{-2.5f, 0.4f, -2.5f}, {2.5f, 0.4f, -2.5f}, {2.5f, 0.4f, 2.5f}, {-2.5f, 0.4f, 2.5f}};
    const vec3 heads[4] = {{-0.5f, top, -0.5f}, {0.5f, top, -0.5f}, {0.5f, top, 0.5f}, {-0.5f, top, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const vec3 d = heads[i] - feet[i];
        m.limb(feet[i], platform::normalized(d), glm::length(d), 0.14f, steel, 4);
    }
    // The rungs skip both ends of the legs. At k = 3 the corners are halfway up, at y 8.7 and 1.5
    // from the axis, so the rungs there are 3 long.
    for (int k = 1; k < 6; ++k) {
        const float t = float(k) / 6.0f;
        // The modulo joins the fourth leg back to the first and closes the ring.
        for (int i = 0; i < 4; ++i) {
            const vec3 a = glm::mix(feet[i], heads[i], t),
                       b2 = glm::mix(feet[(i + 1) % 4], heads[(i + 1) % 4], t);
            m.limb(a, platform::normalized(b2 - a), glm::length(b2 - a), 0.07f, steel, 4);
        }
    }
    // Dishes and the equipment hut.
    m.limb({0.6f, 12.0f, 0.6f}, platform::normalized(vec3(1.0f, 0.3f, 1.0f)), 0.6f, 0.1f, steel);
    m.frustum(0.2f, 1.6f, 0.0f, 0.7f, k_white, 12, {1.2f, 12.3f, 1.2f});
    m.frustum(0.2f, 1.2f, top, top + 0.6f, k_white, 12);
    m.box({2.8f, 0.4f, -3.6f}, {4.0f, 2.8f, -1.2f}, k_concrete * 0.9f);
    // The dish and beacon at the mast's head are placed from `top` and move with it, but the
    // collider height of 18 below is a plain number to be changed by hand.
    l.blob({0.0f, top + 1.1f, 0.0f}, 0.35f, 0.6f, k_red * 1.4f);
    l.blob({0.0f, 9.0f, 0.0f}, 0.25f, 0.4f, k_red * 1.4f);
    return {m.build(), l.build(), {6.0f, 18.0f, 6.0f}, {0.0f, 9.0f, 0.0f}};
}

place_meshes empty_plane_meshes() {
    shape_builder m, l;
    const vec3 pad{0.36f, 0.37f, 0.4f}, paint{0.95f, 0.78f, 0.15f};
    m.frustum(11.0f, 11.0f, -2.0f, 0.6f, pad, 8);
    // A landing mark: a ring of paint and an "H".
    for (int i = 0; i < 8; ++i) {
        const double a = 6.283185307179586 * double(i) / 8.0;
        // Marks sit every 45 degrees at radius 8.5, with y at 0.6, the upper face of the pad. For
        // i = 1 the centre is about (6.01, 0.6, 6.01). The squares stay aligned to the axes and do
        // not turn with the ring.
        const vec3 at(float(std::cos(a)) * 8.5f, 0.6f, float(std::sin(a)) * 8.5f);
        m.box(at - vec3(1.4f, 0.0f, 1.4f), at + vec3(1.4f, 0.05f, 1.4f), paint);
        l.blob(vec3(float(std::cos(a)) * 10.5f, 0.9f, float(std::sin(a)) * 10.5f), 0.3f, 0.5f,
               vec3(0.4f, 1.0f, 0.5f));
    }
    m.box({-3.0f, 0.6f, -3.5f}, {-1.8f, 0.66f, 3.5f}, paint);
    m.box({1.8f, 0.6f, -3.5f}, {3.0f, 0.66f, 3.5f}, paint);
    // The crossbar fills the space from x -1.8 to 1.8 and only touches the uprights, so no two
    // painted top faces overlap.
    m.box({-1.8f, 0.6f, -0.6f}, {1.8f, 0.66f, 0.6f}, paint);
    return {m.build(), l.build(), {20.0f, 0.6f, 20.0f}, {0.0f, 0.0f, 0.0f}};
}

place_meshes meshes_for(PlanetObjectType t) {
    switch (t) {
        case PlanetObjectType::bulding:
            return bulding_meshes();
        case PlanetObjectType::lab:
            return lab_meshes();
        case PlanetObjectType::house:
            return house_meshes();
        case PlanetObjectType::obelisk:
            return obelisk_meshes();
        case PlanetObjectType::library:
            return library_meshes();
        case PlanetObjectType::lighthouse:
            return lighthouse_meshes();
        case PlanetObjectType::connection_station:
            return connection_station_meshes();
        case PlanetObjectType::empty_plane:
            return empty_plane_meshes();
    }
    // Reached only by a value outside the listed kinds, which then gets a landing pad. Leaving out
    // a default case lets compilers warn when a new kind has no builder.
    return empty_plane_meshes();
}

void add_renderer(platform::object& o, platform::mesh* mesh, const platform::shader* sh) {
    // Without a mesh or a shader the object stays in the tree and simply has no renderer.
    if (!mesh || !sh) return;
    auto& r = o.add<platform::mesh_renderer>();
    r.set_shared_mesh(mesh);
    r.set_material(std::make_unique<platform::material>(*sh));
}

}  // namespace

void register_place_templates(platform::scene& s, const gen_planets_data& data,
                              const platform::shader_registry* shaders) {
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    const platform::shader* glow = shaders ? shaders->find("Velmora/Unlit") : nullptr;
    for (const planet_object_template& t : data.planet_objects) {
        // One set of meshes per kind, shared by every place of it.
        auto meshes = std::make_shared<place_meshes>(meshes_for(t.object_type));
        // The entry is captured by value and the meshes through a shared pointer, because
        // place_meshes itself cannot be copied. The closure is what keeps the meshes alive for the
        // renderers, and the shader pointers it holds are borrowed from the registry.
        s.register_template(t.id, [t, meshes, lit, glow](platform::object& o) {
            platform::scene& sc = o.owner_scene();
            o.set_layer(k_layer_scannable);
            platform::object& model = sc.create(k_place_model, &o);
            add_renderer(model, meshes->model.get(), lit);
            platform::object& lights = sc.create(k_place_lights, &o);
            add_renderer(lights, meshes->lights.get(), glow);
            lights.set_active(false);  // until the player comes near
            platform::object& npcs = sc.create(k_place_npcs, &o);
            // The collider sits on the root, the object that carries the scannable layer and the
            // planet_object, and not on the model child.
            o.add<platform::box_collider>(meshes->collider_size, meshes->collider_center);
            auto& act = o.add<distanse_activator>();
            act.dist = t.activator_dist;
            act.objs.emplace_back(&lights);
            auto& place = o.add<planet_object>();
            place.object_type = t.object_type;
            place.ground_plane_radius = t.ground_plane_radius;
            place.ico_color = {1.0f, 0.85f, 0.4f, 1.0f};
            for (int i = 0; i < t.npc_slots; ++i) {
                platform::object& slot = sc.create(platform::cat("npc_", i), &npcs);
                // Slots form a row 2.5 apart, centred on the place: three give x of -2.5, 0 and
                // 2.5, and one gives 0. They stand 2 units beyond the collider's +Z face, which is
                // z = 6.5 for the house.
                slot.set_local_position({2.5f * float(i) - 1.25f * float(t.npc_slots - 1), 0.0f,
                                         meshes->collider_size.z * 0.5f + 2.0f});
                place.place_npcs.emplace_back(&slot);
            }
        });
    }
}
