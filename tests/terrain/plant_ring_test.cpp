// Plants and grass stay spread round the viewer: after a teleport, across a
// floating-origin shift, and when the camera the planet first saw (the start
// screen's backdrop) is switched off.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/random.h"
#include "terrain/planet_body.h"
#include "terrain/planet_lod.h"
#include "universe/coordinates_shifting.h"

using platform::vec3;

namespace {

constexpr float k_frame = 1.0f / 30.0f;

struct ring_scene {
    platform::scene s;
    platform::shader_registry shaders;
    terrain_presets presets;
    PlanetData record;
    planet* p = nullptr;

    // `before` adds cameras and the like before the planet looks for its viewer.
    explicit ring_scene(const std::function<void(ring_scene&)>& before = {}, planet_hooks hooks = {}) {
        EXPECT_TRUE(shaders.load_directory(platform::default_shader_dir()).empty());
        presets = load_terrain_presets(terrain_presets_file());
        EXPECT_TRUE(presets.ok());
        s.create("sun").add<platform::sun_light>();
        s.create("settings").add<platform::render_settings>();
        if (before) before(*this);
        record.planet_name = "Ring";
        record.seed = 424242;
        record.size = 100000.0f;
        record.has_water = false;  // every slope-passing point takes a land plant
        record.atmosphere_type = AtmosphereType::normal;
        record.minerals = {RawMaterialType::iron};
        platform::global_random().set_seed(11);
        p = &create_planet_body(s, record,
                                *presets.shape_for("shape_hills", record.atmosphere_type, record.seed),
                                shipped_look_for(record.atmosphere_type), shaders, nullptr, std::move(hooks));
    }
    platform::object& camera(const std::string& name, const vec3& at = vec3(0.0f)) {
        platform::object& o = s.create(name);
        o.add<platform::camera>();
        o.set_position(at);
        return o;
    }
    void put(platform::object& o, const vec3& dir, float above = 1.8f) {
        const vec3 u = platform::normalized(dir);
        o.set_position(p->center() + p->GetPosOnSphere(u) + u * above);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(k_frame);
    }
    // Fills every plant and grass slot (one plant per 0.05 s, grass after).
    void fill() {
        frames(240);
        for (const auto* list : {&p->plants, &p->grass})
            for (const auto& slot : *list) ASSERT_TRUE(slot.obj);
    }
};

// Objects of a slot list in each of eight 45-degree sectors round the
// viewer's ground point, on the tangent plane there.
std::array<int, 8> sectors(planet& p, const std::vector<PlanetPlantsDraw>& list) {
    const vec3 up = platform::normalized(p.pos_on_planet - p.center());
    const vec3 e1 =
        platform::normalized(glm::cross(up, std::fabs(up.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0)));
    const vec3 e2 = glm::cross(up, e1);
    std::array<int, 8> n{};
    for (const auto& slot : list) {
        if (!slot.obj) continue;
        const vec3 d = slot.obj->position() - p.pos_on_planet;
        const float a = std::atan2(glm::dot(d, e2), glm::dot(d, e1)) + 3.14159265f;
        n[size_t(std::min(int(a / (2.0f * 3.14159265f) * 8.0f), 7))]++;
    }
    return n;
}

std::string show(const std::array<int, 8>& n) {
    std::string s;
    for (int v : n) s += std::to_string(v) + " ";
    return s;
}

struct slot_list {
    const char* name;
    std::vector<PlanetPlantsDraw> planet::*slots;
    int min_per_sector;  // about a third of an even share
};
const slot_list k_lists[] = {{"plants", &planet::plants, 4}, {"grass", &planet::grass, 2}};

float radius_of(planet& p, const slot_list& l) {
    return &(p.*l.slots) == &p.plants ? float(p.plants_dist) : p.grass_dist;
}

void expect_spread_round_viewer(planet& p, const std::string& when) {
    for (const slot_list& l : k_lists) {
        const auto& list = p.*l.slots;
        const std::array<int, 8> n = sectors(p, list);
        for (int v : n)
            EXPECT_GE(v, l.min_per_sector) << when << ", " << l.name << " per sector: " << show(n);
        for (const auto& slot : list) {
            ASSERT_TRUE(slot.obj) << when << ", " << l.name;
            EXPECT_LE(glm::length(slot.obj->position() - p.pos_on_planet), radius_of(p, l) + 5.0f)
                << when << ", " << l.name;
        }
    }
}

TEST(PlantRing, ATeleportScattersTheRingInsteadOfStackingItAhead) {
    ring_scene r([](ring_scene& rs) { rs.camera("viewer"); });
    platform::object& viewer = *r.p->target;
    r.put(viewer, {0.3f, 1.0f, 0.2f});
    r.fill();
    expect_spread_round_viewer(*r.p, "after the start");
    // Far beyond the ring in one frame (about 2,000 units): every slot is
    // behind, and "ahead" would put them all on one short arc.
    r.put(viewer, {0.34f, 1.0f, 0.2f});
    r.frames(1);
    EXPECT_EQ(r.p->recycle_candidates, r.p->plants_count + r.p->grass_count);
    expect_spread_round_viewer(*r.p, "after the teleport");
    r.frames(1);
    EXPECT_LT(r.p->recycle_candidates, 10);  // they landed inside the ring
}

TEST(PlantRing, AnOriginShiftIsNotMotion) {
    ring_scene r([](ring_scene& rs) { rs.camera("viewer"); });
    platform::object& viewer = *r.p->target;
    const vec3 start = platform::normalized(vec3(0.3f, 1.0f, 0.2f));
    r.put(viewer, start);
    r.fill();

    std::vector<vec3> before;
    for (const auto& slot : r.p->plants) before.push_back(slot.obj->position() - r.p->center());
    // The floating origin moves planet and viewer so the viewer is at the
    // origin, in the same frame as an ordinary 15-unit step sideways.
    const vec3 walk = platform::normalized(glm::cross(start, vec3(0, 0, 1)));
    const vec3 shift = -viewer.position();
    r.p->owner().set_position(r.p->center() + shift);
    r.put(viewer, start * (r.record.size * 0.5f) + walk * 15.0f);
    r.frames(1);

    const vec3 up = platform::normalized(r.p->pos_on_planet - r.p->center());
    int moved = 0;
    for (size_t i = 0; i < r.p->plants.size(); ++i) {
        const vec3 local = r.p->plants[i].obj->position() - r.p->center();
        if (glm::length(local - before[i]) < 0.01f) continue;  // carried along by the shift
        ++moved;
        // Ahead along the walk, 0.4 of the radius out, within the 45-degree fan.
        const vec3 d = r.p->plants[i].obj->position() - r.p->pos_on_planet;
        const vec3 flat = d - up * glm::dot(d, up);
        EXPECT_NEAR(glm::length(flat), 0.4f * float(r.p->plants_dist), 1.0f) << "slot " << i;
        EXPECT_GE(glm::dot(platform::normalized(flat), walk), std::cos(glm::radians(45.0f)) - 0.01f)
            << "slot " << i;
    }
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, r.p->plants_count / 2);  // a step, not a jump
}

// The viewer the plants and the ground follow when the planet is not told one.
TEST(PlantRing, TheRingFollowsTheWorldCameraNotAStillOne) {
    struct viewer_case {
        const char* name;
        bool floating_origin;  // the rig is the floating origin's target
        bool controller_hook;  // the controller names its camera
        bool backdrop_off;     // the backdrop is switched off after entry
    };
    const viewer_case cases[] = {
        {"the floating origin's rig beats an earlier camera", true, false, false},
        {"a camera switched off is dropped for the one left", false, false, true},
        {"the controller's camera beats an earlier camera", false, true, false},
    };
    for (const viewer_case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::object* rig = nullptr;
        platform::object* backdrop = nullptr;
        planet_hooks hooks;
        if (c.controller_hook) hooks.viewer = [&rig] { return rig; };
        ring_scene r(
            [&](ring_scene& rs) {
                // The start screen's camera stands still near the origin,
                // made before the game's rig.
                backdrop = &rs.camera("backdrop", vec3(0.0f, 0.0f, -4.2f));
                rig = &rs.camera("camera_rig");
                if (c.floating_origin)
                    rs.s.create("floating_origin").add<coordinates_shifting>().target = rig;
            },
            hooks);
        r.put(*rig, {0.0f, 0.3f, 1.0f});
        r.put(*backdrop, {0.0f, 0.3f, 1.05f});  // near the ground too, 2,500 units off
        if (c.backdrop_off) {
            r.frames(60);  // the planet has been busy round the backdrop
            backdrop->set_active(false);
        }
        r.fill();
        EXPECT_EQ(r.p->target.get(), rig);
        ASSERT_TRUE(r.p->lod);
        EXPECT_EQ(r.p->lod->target.get(), rig);
        const vec3 under_rig =
            r.p->center() + r.p->GetPosOnSphere(platform::normalized(rig->position() - r.p->center()));
        EXPECT_LT(glm::length(r.p->pos_on_planet - under_rig), 0.01f);
        expect_spread_round_viewer(*r.p, c.name);
    }
}

}  // namespace
