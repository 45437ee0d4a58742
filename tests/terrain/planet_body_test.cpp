/*
 * Builds planet bodies in bare scenes, steps the frames by hand and checks what the bodies show,
 * answer and place around a viewer. Most cases go through one fixture: it loads shaders and
 * presets, creates the body and finishes its build, after which the test moves the viewer and
 * steps frames so that the body reacts. Hooks and extra places are set before the frames that
 * should use them. The terrain preset cases need no scene and check the shipped data and the
 * loader's messages. The random generator is shared by the whole process, so the fixture reseeds
 * it for each scene.
 */
#include "terrain/planet_body.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"
#include "platform/random.h"
#include "terrain/planet_lod.h"
#include "universe/scan_objects.h"

using platform::vec3;

namespace {

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The raw pointers refer to objects the scene creates and keeps; nothing here frees them, and they
// must not be used once s is gone.
struct body_scene {
    platform::scene s;
    platform::shader_registry shaders;
    terrain_presets presets;
    PlanetData record;
    planet* p = nullptr;
    platform::object* viewer = nullptr;
    platform::object* sun = nullptr;

    // Problems are reported with EXPECT because gtest's ASSERT macros return from the function,
    // which a constructor does not allow. flooded raises the noise power but adds no ocean by
    // itself, so it is meant to go with water = true.
    explicit body_scene(bool water = true, AtmosphereType atm = AtmosphereType::normal,
                        vec3 where = vec3(0.0f), bool flooded = false) {
        EXPECT_TRUE(shaders.load_directory(platform::default_shader_dir()).empty());
        presets = load_terrain_presets(terrain_presets_file());
        EXPECT_TRUE(presets.ok());
        sun = &s.create("sun");
        sun->add<platform::sun_light>();
        sun->set_rotation(platform::look_rotation({0.0f, 0.0f, 1.0f}));  // light travels +Z
        s.create("settings").add<platform::render_settings>();
        viewer = &s.create("viewer");
        viewer->add<platform::camera>();
        record.planet_name = "Test";
        record.seed = 424242;
        record.size = 100000.0f;
        record.has_water = water;
        record.atmosphere_type = atm;
        record.minerals = {RawMaterialType::iron, RawMaterialType::carbon};
        // A local copy, so the steeper power of a flooded scene stays out of the loaded presets.
        terrain_shape_preset shape = *presets.shape_for("shape_hills", atm, record.seed);
        // The ocean stands at half the relief: a steep power keeps every
        // height below it.
        if (flooded) shape.noise.pow = 8.0f;
        // Seeded just before the body is created, so that draws from the shared generator do not
        // depend on which tests ran earlier.
        platform::global_random().set_seed(7);
        // Creation also writes to record: the tests read surface_heigh, terrain_height and
        // water_level back from it.
        p = &create_planet_body(s, record, shape, shipped_look_for(atm), shaders);
        apply_planet_bodies(p);  // the base sphere and textures built on the workers
        p->owner().set_position(where);
        p->target = viewer;
    }
    // GetPosOnSphere gives an offset from the centre, hence the added center(). The height is
    // measured along the radial direction, not along the slope's normal. The body takes notice on
    // the next step, so call frames() afterwards.
    void put_viewer(const vec3& dir, float above) {
        const vec3 u = platform::normalized(dir);
        viewer->set_position(p->center() + p->GetPosOnSphere(u) + u * above);
    }
    // Fixed steps of 1/30 s: 60 frames are 2 s of scene time, however fast the test runs.
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(1.0f / 30.0f);
    }
};

TEST(TerrainPresets, ShippedDataCoversEveryAtmosphereWithRealRelief) {
    const terrain_presets p = load_terrain_presets(terrain_presets_file());
    ASSERT_TRUE(p.ok()) << p.errors.front();
    for (const auto& s : p.shapes) EXPECT_GE(s.terrain_height, 100.0f) << s.id;
}

TEST(TerrainPresets, ProblemsAreReportedWithFileAndLine) {
    struct bad_case {
        const char* text;
        const char* expected;
    };
    const bad_case cases[] = {
        {"{\"shapes\": [{\"id\": \"x\", \"atmospheres\": [\"hot\"], \"colour\": 1}]}",
         "t.json:1: record 'x': unknown key 'colour'"},
        {"{\"shapes\": [\n{\"id\": \"x\", \"atmospheres\": [\"hot\"], \"noise\": {\"a\": 1.5}}]}",
         "t.json:2: record 'x': 'a' = 1.5 is outside 0..1"},
        {"{\"shapes\": [{\"id\": \"x\", \"atmospheres\": [\"warm\"]}]}",
         "record 'x': unknown atmosphere 'warm'"},
        {"{\"grounds\": []}", "t.json:1: record '': unknown key 'grounds'"},
        {"{}", "t.json:1: no shape for atmosphere 'none'"},
        {"{\"shapes\": [", "t.json:1: bad JSON"},
    };
    for (const auto& c : cases) {
        const terrain_presets p = load_terrain_presets_from_text(c.text, "t.json");
        ASSERT_FALSE(p.ok()) << c.text;
        // One input may yield several errors, so the whole list is searched instead of its first
        // entry.
        bool found = false;
        for (const auto& e : p.errors) found |= e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.expected << "\nfirst: " << p.errors.front();
    }
}

TEST(PlanetBody, RecordAndHierarchyFollowThePreset) {
    body_scene b;
    // Half the size, 50000, plus 10. Float holds 50010 exactly, so no tolerance is needed.
    EXPECT_EQ(b.record.surface_heigh, 50010.0f);
    EXPECT_GE(b.record.terrain_height, 100.0f);
    // The sea stands half the relief above the surface height: with a relief of 100 that would be
    // 50010 + 50 = 50060.
    EXPECT_FLOAT_EQ(b.record.water_level, b.record.surface_heigh + b.record.terrain_height * 0.5f);
    for (const char* child : {"water", "objects", "atmosphere", "aura", "plants", "planet_base", "minerals",
                              "colliders", "mesh_generator", "clouds"}) {
        EXPECT_NE(b.p->owner().find_child(child), nullptr) << child;
    }
    auto* base = b.p->owner().find_child("planet_base")->get<platform::mesh_renderer>();
    ASSERT_NE(base->get_material(), nullptr);
    EXPECT_EQ(base->get_material()->get_shader()->name(), k_shader_splat_no_fog);
    EXPECT_EQ(base->get_material()->get_float("_HasSpecular"), 1.0f);
    // The red layer depends on the planet: sea texture here, sand on a dry one.
    EXPECT_EQ(base->get_material()->get_texture("_RedTex"), b.p->base_water.get());
    EXPECT_EQ(base->get_material()->get_texture_scale("_RedTex"), platform::vec2(200.0f));
    // Some of the base sphere is sea, some land.
    int red = 0, land = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const auto c = b.p->base_splat->get_pixel(x, y);
            // A pixel counts as sea when red passes one half and as land when green or blue does.
            // Of the 128 * 128 = 16384 pixels read, 500 are about 3 percent, enough to rule out a
            // sphere that is all one kind.
            red += c.r > 0.5f;
            land += c.g > 0.5f || c.b > 0.5f;
        }
    EXPECT_GT(red, 500);
    EXPECT_GT(land, 500);
}

// Each scene makes its own bodies whole on its own frames, two a frame: a
// scene nobody steps holds no other up, and two scenes stepped side by side
// on the same frame numbers do not share one allowance.
TEST(PlanetBody, EachSceneMakesItsBodiesWholeOnItsOwnFrames) {
    platform::shader_registry shaders;
    ASSERT_TRUE(shaders.load_directory(platform::default_shader_dir()).empty());
    const terrain_presets presets = load_terrain_presets(terrain_presets_file());
    ASSERT_TRUE(presets.ok());
    const auto make = [&](platform::scene& s, std::int32_t seed) -> planet& {
        PlanetData r;
        r.seed = seed;
        r.size = 20000.0f;
        r.atmosphere_type = AtmosphereType::normal;
        return create_planet_body(s, r, *presets.shape_for("shape_hills", r.atmosphere_type, seed),
                                  shipped_look_for(r.atmosphere_type), shaders);
    };
    platform::scene idle, a, b;
    const planet& held = make(idle, 11);  // first in line
    // Two bodies for each stepped scene fill the allowance of two a frame exactly. If a and b
    // shared one allowance, two of these four would slip to a later frame.
    const planet* mine[] = {&make(a, 12), &make(a, 13), &make(b, 14), &make(b, 15)};
    // Stops one frame short: if k_body_frames were 4, f would run over 1, 2 and 3, and the steps
    // after the loop would be the fourth.
    for (std::uint64_t f = 1; f < k_body_frames; ++f) {
        a.step(1.0f / 30.0f);
        b.step(1.0f / 30.0f);
    }
    for (const planet* p : mine) EXPECT_FALSE(p->body_whole()) << "before it is due";
    a.step(1.0f / 30.0f);
    b.step(1.0f / 30.0f);
    for (const planet* p : mine) EXPECT_TRUE(p->body_whole()) << "on the frame it is due";
    // Its scene was never stepped, so it stays unfinished although it was created before the
    // others.
    EXPECT_FALSE(held.body_whole());
}

TEST(PlanetBody, DryPlanetHasSandAndNoSpecular) {
    body_scene b(false, AtmosphereType::none);
    auto* base = b.p->owner().find_child("planet_base")->get<platform::mesh_renderer>();
    EXPECT_EQ(base->get_material()->get_float("_HasSpecular"), 0.0f);
    EXPECT_EQ(base->get_material()->get_texture("_RedTex"), b.p->sand_tex.get());
    EXPECT_EQ(b.record.water_level, 0.0f);
    // The child still exists on a planet without air; it is switched off, not left out.
    EXPECT_FALSE(b.p->owner().find_child("clouds")->active_self());
    EXPECT_FALSE(b.p->owner().find_child("aura")->active_self());
}

TEST(PlanetBody, EnteringSwitchesDetailShaderAndNightFade) {
    body_scene b;
    b.put_viewer({1.0f, 0.2f, 0.0f}, 5.0f);  // light travels +Z; viewer on +X: 90 deg
    b.frames(1);
    ASSERT_TRUE(b.p->atmosphere_is_on);
    EXPECT_FALSE(b.p->lod->lod.terrain_pieces.empty());
    auto* base = b.p->owner().find_child("planet_base")->get<platform::mesh_renderer>();
    EXPECT_EQ(base->get_material()->get_shader()->name(), k_shader_splat);
    EXPECT_TRUE(b.p->owner().find_child("water")->active_self());
    // 85 degrees to the sun: half night.
    const float a = 85.0f * platform::k_deg_to_rad;
    // Light travels along +Z, so the sun lies toward -Z. The dot product of this direction with
    // (0, 0, -1) is cos(a), which puts the viewer 85 degrees from the sun.
    b.put_viewer({std::sin(a), 0.0f, -std::cos(a)}, 5.0f);
    b.frames(1);
    EXPECT_NEAR(b.p->angle_with_sun, 85.0f, 0.01f);
    EXPECT_NEAR(b.p->night_alfa, 0.5f, 0.001f);
    // Plants come one at a time, so they need some scene time; these 2 s are enough for the first
    // ones.
    b.frames(60);
    EXPECT_FALSE(b.p->owner().find_child("plants")->children().empty());
    // Leaving: no detail, far shader, fog off, plants gone.
    b.put_viewer({1.0f, 0.0f, 0.0f}, 10000.0f);
    b.frames(2);
    EXPECT_FALSE(b.p->atmosphere_is_on);
    EXPECT_TRUE(b.p->lod->lod.terrain_pieces.empty());
    // base was fetched before entering and is still valid here: the switch changes the renderer's
    // shader and keeps the renderer.
    EXPECT_EQ(base->get_material()->get_shader()->name(), k_shader_splat_no_fog);
    EXPECT_TRUE(b.p->owner().find_child("plants")->children().empty());
}

TEST(PlanetBody, NormalsAreFiniteAtThePolesAndFarFromTheOrigin) {
    // Near x = 2.0e6 neighbouring floats are 0.125 apart, so a normal taken from close world
    // positions would come out coarse or collapse to zero. The pole directions add the case of a
    // direction parallel to the up axis.
    body_scene b(true, AtmosphereType::normal, vec3(2.0e6f, -3.0e5f, 1.0e6f));
    for (const vec3& d :
         {vec3(0, 1, 0), vec3(0, -1, 0), vec3(1, 0, 0), platform::normalized(vec3(1, 2, 3))}) {
        const RayHitPos h = b.p->GetPosOnPlanet(d, false);
        ASSERT_TRUE(finite(h.normal)) << d.y;
        // 0.3 allows a slope of up to about 72 degrees from the radial direction, while a normal
        // that points inward fails.
        EXPECT_GT(glm::dot(h.normal, d), 0.3f);
        // Rotations from up onto the normal stay finite (plants, resources).
        const platform::quat q = platform::from_to_rotation(platform::k_up, h.normal);
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x));
    }
    const RayHitPos r = b.p->GetRandomPosOnPlanet();
    const vec3 radial = platform::normalized(r.point - b.p->center());
    // The length of GetPosOnSphere is the ground's radius in that direction, so the random point
    // has to lie on the ground itself.
    EXPECT_NEAR(glm::length(r.point - b.p->center()), glm::length(b.p->GetPosOnSphere(radial)), 0.1f);
    EXPECT_GE(std::fabs(glm::dot(r.normal, radial)), 0.9f);
    EXPECT_FALSE(b.p->IsUnderwaterPoint(r.point, 0.0f));
}

TEST(PlanetBody, SearchesEndOnAFloodedPlanet) {
    body_scene b(true, AtmosphereType::normal, vec3(0.0f), true);  // ocean over every hill
    // Set up before the searches so that their warnings are captured.
    platform::log_capture logs;
    const RayHitPos r = b.p->GetRandomPosOnPlanetDayTime(true);
    EXPECT_TRUE(finite(r.point));
    RayHitPos from = b.p->GetPosOnPlanet({0, 1, 0}, false);
    const RayHitPos near = b.p->GetRandomPointAroundPos(from, 5.0f, 50.0f, false, true);
    EXPECT_TRUE(finite(near.point));
    // The search was asked for at most 50. The extra 10 leaves room for a difference in height: 50
    // across and 33 up is 59.9 in a straight line.
    EXPECT_LE(glm::length(near.point - from.point), 60.0f);
    // Shows that a search gave up and fell back to some point, instead of finding dry ground after
    // all.
    EXPECT_GE(logs.count(platform::log_level::warning, "no acceptable"), 1);
}

TEST(PlanetBody, PlantsStandRightAndRecycleOnlyWhatFellBehind) {
    body_scene b(false);
    b.put_viewer({0.3f, 1.0f, 0.2f}, 1.8f);
    // 240 frames leave time for about 120 plants. Raising plants_count beyond that needs more
    // frames here.
    b.frames(240);  // the plant routine fills every slot, one per 0.05 s (two frames)
    int placed = 0;
    for (const auto& s : b.p->plants) placed += bool(s.obj);
    // Has to be an ASSERT: the next loop dereferences obj in each slot without checking it.
    ASSERT_EQ(placed, b.p->plants_count);
    for (const auto& s : b.p->plants) {
        const vec3 at = s.obj->position();
        EXPECT_LE(glm::length(at - b.p->pos_on_planet), float(b.p->plants_dist) + 1.0f);
        const vec3 dir = platform::normalized(at - b.p->center());
        EXPECT_NEAR(glm::length(at - b.p->center()), glm::length(b.p->GetPosOnSphere(dir)), 0.05f);
    }
    b.frames(1);
    EXPECT_EQ(b.p->recycle_candidates, 0);  // standing still, nothing fell behind
    // A long step: most slots fall behind and move ahead of the viewer.
    b.put_viewer(platform::normalized(vec3(0.3f, 1.0f, 0.2f)) + vec3(0.0f, 0.0f, 0.004f), 1.8f);
    // An offset of 0.004 on a unit direction, at a radius near 50000, moves the viewer about 200
    // units along the ground.
    b.frames(1);
    EXPECT_GT(b.p->recycle_candidates, 50);
    b.frames(1);
    // The count belongs to a single frame's pass. Falling from over 50 to under 10 one frame later
    // means the slots were moved together, not at the filling pace of one per 0.05 s.
    EXPECT_LT(b.p->recycle_candidates, 10);
}

TEST(PlanetBody, PlantsAreTheLooksKindsSolidAndUnderwaterKindsGrowInTheDeep) {
    // Dry: the look's land kinds; flooded: its underwater kinds, every one.
    for (const bool flooded : {false, true}) {
        body_scene b(flooded, AtmosphereType::normal, vec3(0.0f), flooded);
        ASSERT_FALSE(b.p->look.underwater_plants.empty());
        int dressed = 0;
        // Must be set before the first frame, or plants placed earlier would be missing from
        // dressed.
        b.p->hooks.dress_plant = [&](platform::object&, const plant_template& kind, int count) {
            ++dressed;
            // Both bounds round halves to even: a kind with a count of 5 may get from 4 (4.5
            // rounded) to 8 (7.5 rounded).
            EXPECT_GE(count, int(platform::round_half_even(0.9f * float(kind.count))));
            EXPECT_LE(count, int(platform::round_half_even(1.5f * float(kind.count))));
        };
        b.put_viewer({0.3f, 1.0f, 0.2f}, 1.8f);
        b.frames(240);
        const auto& kinds = flooded ? b.p->look.underwater_plants : b.p->look.plants;
        int placed = 0;
        for (const auto& slot : b.p->plants) {
            const platform::object* o = slot.obj.get();
            if (!o) continue;
            ++placed;
            EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(),
                                    [&](const plant_template& k) { return k.id == o->name(); }))
                << o->name() << (flooded ? " on the sea floor" : " on land");
            EXPECT_NE(o->get<platform::capsule_collider>(), nullptr);
            // Plants stand along the radial direction, whatever the slope; 0.05 allows a lean of
            // about 18 degrees.
            EXPECT_NEAR(glm::dot(o->up(), platform::normalized(o->position() - b.p->center())), 1.0f, 0.05f);
        }
        EXPECT_EQ(placed, b.p->plants_count);
        // One dressing for each standing plant: none was missed, and none was dressed again while
        // the viewer stood still.
        EXPECT_EQ(dressed, placed);
    }
}

TEST(PlanetBody, NoPlantStandsOnASpecialPlacesGround) {
    body_scene b(false);
    const vec3 dir = platform::normalized(vec3(0.3f, 1.0f, 0.2f));
    platform::object& place = b.s.create("place", b.p->owner().find_child("objects"));
    place.add<planet_object>().ground_plane_radius = 40.0f;
    place.set_position(b.p->center() + b.p->GetPosOnSphere(dir));
    b.p->planet_data.planet_objects.push_back({&place});
    // The place was added to the list by hand, so the body is told before the first plants are
    // set.
    b.p->RefreshPlanetObjects();
    b.put_viewer(dir, 1.8f);
    b.frames(240);
    int near = 0;
    for (const auto& slot : b.p->plants) {
        const platform::object* o = slot.obj.get();
        // The place's radius of 40 plus a margin of 15. Plants there keep their slot and object
        // but are inactive.
        if (o && glm::distance(o->position(), place.position()) < 55.0f) {
            ++near;
            EXPECT_FALSE(o->active_self());
        }
    }
    // Without a plant near the place the loop above would have checked nothing.
    EXPECT_GT(near, 0);
}

TEST(PlanetBody, ResourcesAppearWithinTheKeptRadiusAndStay) {
    body_scene b(false);
    int made = 0;
    b.p->hooks.make_resource = [&](const PlanetResourceObject&, platform::object& parent) {
        ++made;
        return &b.s.create("resource", &parent);
    };
    b.put_viewer({0.0f, 0.2f, 1.0f}, 1.8f);
    b.frames(60);
    ASSERT_FALSE(b.p->planet_mineral_objs.empty());
    const int first = made;
    EXPECT_EQ(first, int(b.p->planet_mineral_objs.size()));
    b.frames(60);
    EXPECT_EQ(made, first);  // nothing re-rolled, nothing pruned while standing
    for (const auto& r : b.p->planet_mineral_objs) {
        ASSERT_TRUE(r.obj);
        // Half the size of 100000. The viewer is projected onto the base sphere, relative to the
        // centre, because pos is kept in that form; relief and eye height stay out of the
        // distance.
        const vec3 here = platform::normalized(b.viewer->position() - b.p->center()) * 50000.0f;
        EXPECT_LE(glm::length(r.pos - here), b.p->mineral_keep_dist);
    }
}

TEST(PlanetBody, HotAtmosphereHurtsOncePerSecond) {
    body_scene b(false, AtmosphereType::hot);
    b.record.atmosphere_effects = {{AtmosphereType::hot, 100.0f, 50.0f, 150.0f},
                                   {AtmosphereType::cold, 0.0f, 50.0f, 150.0f}};
    // The body holds its own planet_data, so effects added to the record after creation have to be
    // copied over.
    b.p->planet_data.atmosphere_effects = b.record.atmosphere_effects;
    std::vector<float> hits;
    b.p->hooks.add_damage = [&](float amount, AtmosphereType t, bool is_damage) {
        EXPECT_EQ(t, AtmosphereType::hot);
        EXPECT_FALSE(is_damage);
        hits.push_back(amount);
    };
    b.p->player_on_planet = true;
    // 80 steps of 1/30 s are 2.67 s: two full seconds, so two hits. The cold effect, with 0 as its
    // first number, must not cause any.
    for (int i = 0; i < 80; ++i) b.p->UpdateAtmosphereHarm(1.0f / 30.0f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FLOAT_EQ(hits[0], 0.5f);
}

}  // namespace
