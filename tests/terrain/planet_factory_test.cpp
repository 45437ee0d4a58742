// Entering the start system with real planet bodies, headless: the bodies
// grow terrain around a viewer and answer surface queries, the special
// places stand on the real ground, and nothing the entry draws (identifiers,
// positions) differs from an entry with plain spheres.
#include "terrain/planet_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "platform/jobs.h"
#include "platform/log.h"
#include "platform/random.h"
#include "terrain/planet_lod.h"
#include "universe/obj_id.h"
#include "universe/star_map.h"
#include "universe/system_data.h"

using platform::vec3;

namespace {

// Loaded on the first call and then shared by the tests, so the data is const; a test that needs
// other data changes a copy.
const universe_data& universe() {
    static const universe_data d = load_universe_data(universe_data_folder());
    return d;
}

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A scene with what an entry needs: sun, settings, camera and generator. It has plain spheres
// until a test installs the real bodies, which must happen before GenSystem.
struct system_scene {
    platform::scene s;
    gen_planets* gen = nullptr;
    platform::object* viewer = nullptr;

    system_scene() {
        platform::object& sun = s.create("sun");
        sun.add<platform::sun_light>();
        sun.set_rotation(platform::look_rotation(platform::normalized(vec3(-1.0f, -0.3f, 0.6f))));
        s.create("settings").add<platform::render_settings>();
        viewer = &s.create("viewer");
        viewer->add<platform::camera>();
        gen = &s.create("generator").add<gen_planets>();
        // Only a pointer is stored here; it stays valid because universe() keeps its data until
        // the program ends.
        gen->data = &universe().generator;
    }
    // The order of the walk is part of the result: the lists are compared element by element, so
    // the same identifiers in another order fail too.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (obj_id* id : gen->PlanetsRoot().get_all_in_children<obj_id>(true)) out.push_back(id->id);
        return out;
    }
    std::vector<vec3> positions() {
        std::vector<vec3> out;
        for (const PlanetData& p : gen->planets_in_system) out.push_back(p.planet_obj->position());
        return out;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(1.0f / 30.0f);
    }
};

// Generates the map once for each test and picks the system and planet a new game would enter.
// Tests hand GenSystem a copy of start, so start itself stays as the map made it.
class RealBodies : public ::testing::Test {
protected:
    RealBodies() : map(universe().generator) {
        map.GenMap(universe().map);
        const auto entry = ChooseEntrySystem(map, std::nullopt, 0);
        EXPECT_TRUE(entry);
        start_system = entry->system;
        start = map.systems()[static_cast<size_t>(entry->system)].info;
        start_planet = entry->planet_seed;
    }
    star_map map;
    int start_system = 0;
    SpaceSystemInfo start;
    std::int32_t start_planet = 0;
};

TEST_F(RealBodies, StartSystemGrowsTerrainWithTheSameIdentifiers) {
    system_scene plain;
    SpaceSystemInfo info = start;
    // Nothing was installed in this scene, so it supplies the plain spheres to compare with.
    plain.gen->GenSystem(info, false);

    system_scene real;
    std::string error;
    ASSERT_TRUE(install_planet_bodies(*real.gen, nullptr, {}, &error)) << error;
    info = start;
    real.gen->GenSystem(info, false);

    // Nothing stored or shared may depend on the bodies being real.
    EXPECT_EQ(real.ids(), plain.ids());
    // Compared without tolerance: a position that moves even slightly because of the real bodies
    // fails.
    EXPECT_EQ(real.positions(), plain.positions());
    ASSERT_EQ(real.gen->planets_in_system.size(), plain.gen->planets_in_system.size());

    planet* home = nullptr;
    for (PlanetData& rec : real.gen->planets_in_system) {
        SCOPED_TRACE(rec.planet_name);
        planet* p = rec.planet_obj->get<planet>();
        ASSERT_NE(p, nullptr);
        // The start planet is recognised by its seed, the value the entry choice returned.
        if (rec.seed == start_planet) home = p;
        // The record and the body agree on the shape, which has real relief.
        EXPECT_GE(rec.terrain_height, 100.0f);
        EXPECT_EQ(p->planet_data.terrain_height, rec.terrain_height);
        EXPECT_EQ(p->planet_data.water_level, rec.water_level);
        EXPECT_EQ(p->planet_data.ground_type, rec.ground_type);
        // Every place stands upright on the real ground and levels it.
        ASSERT_EQ(p->planet_data.planet_objects.size(), rec.planet_objects_types.size());
        // The surface has its own list of places, used to level the ground; it must have taken in
        // each place of the record.
        EXPECT_EQ(p->mesh_generator->surface.planet_objects.size(), rec.planet_objects.size());
        for (const PlanetObject& place : rec.planet_objects) {
            const vec3 local = place.obj->position() - p->center();
            const vec3 dir = platform::normalized(local);
            EXPECT_NEAR(glm::length(local), glm::length(p->GetPosOnSphere(dir)), 0.05f);
            // 0.999 allows a tilt of about 2.6 degrees from the radial direction.
            EXPECT_GT(glm::dot(place.obj->up(), dir), 0.999f);
        }
    }
    ASSERT_NE(home, nullptr);

    // A viewer on the start planet's ground: pieces grow and a collider
    // forms under it; the queries answer with finite points on the relief.
    const RayHitPos spot = home->GetRandomPosOnPlanetDayTime(true);
    const vec3 up = platform::normalized(spot.point - home->center());
    real.viewer->set_position(spot.point + up * 3.0f);
    // 3 s of scene time: pieces are built over many frames, and a collider can be cut only after
    // the piece under the viewer exists.
    real.frames(90);
    EXPECT_TRUE(home->atmosphere_is_on);
    EXPECT_GT(home->lod->lod.terrain_pieces.size(), 8u);
    EXPECT_GE(home->lod->colliders_made, 1u);
    const float th = home->planet_data.terrain_height, base = home->planet_data.surface_heigh;
    for (const vec3& d : {up, vec3(1, 0, 0), vec3(0, 1, 0), platform::normalized(vec3(-1, 2, 3))}) {
        const RayHitPos h = home->GetPosOnPlanet(d, true);
        ASSERT_TRUE(finite(h.point) && finite(h.normal));
        const float r = glm::length(h.point - home->center());
        // The relief may go both below and above the surface height, so a radius is accepted from
        // base - th to base + th.
        EXPECT_GE(r, base - th);
        EXPECT_LE(r, base + th);
        EXPECT_GT(glm::dot(h.normal, d), 0.0f);
    }
    // Another planet far away keeps its detail off.
    for (const PlanetData& rec : real.gen->planets_in_system) {
        if (rec.seed == start_planet) continue;
        EXPECT_TRUE(rec.planet_obj->get<planet>()->lod->lod.terrain_pieces.empty());
    }
}

TEST_F(RealBodies, ReenteringGivesTheSameBodiesAndLeavesNothingBehind) {
    system_scene real;
    ASSERT_TRUE(install_planet_bodies(*real.gen, nullptr));
    SpaceSystemInfo a = start;
    // The following system in the list, wrapping round: after the last one comes index 0.
    SpaceSystemInfo b = map.systems()[(static_cast<size_t>(start_system) + 1) % map.systems().size()].info;
    real.gen->GenSystem(a, false);
    const auto ids = real.ids();
    // Counted straight after the entry, before any frame. The last check runs after further
    // frames, so neither leaving nor stepping may leave an object over.
    const size_t objects = real.s.object_count();
    std::vector<vec3> places;
    for (const PlanetData& p : real.gen->planets_in_system)
        for (const PlanetObject& o : p.planet_objects) places.push_back(o.obj->position());
    real.frames(1);
    real.gen->GenSystem(b, true);
    real.frames(1);
    // GenSystem was given a itself, so it is set back to the map's values before the second entry.
    a = start;
    real.gen->GenSystem(a, false);
    EXPECT_EQ(real.ids(), ids);
    std::vector<vec3> again;
    for (const PlanetData& p : real.gen->planets_in_system)
        for (const PlanetObject& o : p.planet_objects) again.push_back(o.obj->position());
    // Exact equality again: the visit to the other system must not shift a single place.
    EXPECT_EQ(again, places);
    real.frames(1);
    EXPECT_EQ(real.s.object_count(), objects);
}

// Everything the workers build for the start system, as bytes: per body
// the base sphere, its splat and the ground textures, then the terrain
// pieces round a viewer on the start planet once all are built.
template <class T>
void put_bytes(std::string& out, std::span<const T> values) {
    // Copies the raw memory of the values, so even 0.0 and -0.0 count as different. T has to be
    // plain data without padding or pointers, whose bytes could vary between runs.
    out.append(reinterpret_cast<const char*>(values.data()), values.size_bytes());
}

// The order matters: the worker count is set and earlier builds are dropped before the scene
// exists, so that the bodies are really built again with this many workers. The pieces follow once
// the viewer stands on the start planet.
std::string start_system_bytes(const SpaceSystemInfo& start, std::int32_t start_planet, int workers) {
    platform::set_job_workers(workers);
    forget_planet_body_builds();
    system_scene real;
    EXPECT_TRUE(install_planet_bodies(*real.gen, nullptr));
    SpaceSystemInfo info = start;
    // The same seed for each run, because the viewer's spot is drawn at random further down;
    // another spot would give other pieces and the bytes could not be compared.
    platform::global_random().set_seed(99);
    real.gen->GenSystem(info, false);
    // Completes the builds without stepping a frame, so each body is whole when its bytes are read
    // below.
    finish_planet_bodies();
    std::string bytes;
    planet* home = nullptr;
    for (PlanetData& rec : real.gen->planets_in_system) {
        planet* p = rec.planet_obj->get<planet>();
        EXPECT_TRUE(p->body_whole());
        if (rec.seed == start_planet) home = p;
        const platform::mesh* base =
            p->owner().find_child("planet_base")->get<platform::mesh_renderer>()->get_mesh();
        put_bytes(bytes, base->positions());
        put_bytes(bytes, base->normals());
        for (const platform::texture2d* tex :
             {p->base_splat.get(), p->sand_tex.get(), p->grass_base_tex.get(), p->grass_second_tex.get(),
              p->rocks_tex.get()})
            put_bytes(bytes, tex->rgba());
    }
    if (!home) return bytes;
    const RayHitPos spot = home->GetRandomPosOnPlanetDayTime(true);
    real.viewer->set_position(spot.point + platform::normalized(spot.point - home->center()) * 3.0f);
    // The check for an empty list is needed because all_of is true for one, which would count as
    // finished before any piece existed.
    const auto all_built = [&] {
        const auto& pieces = home->lod->lod.terrain_pieces;
        return !pieces.empty() && std::all_of(pieces.begin(), pieces.end(), [](const auto& piece) {
            return piece->built && !piece->need_renew;
        });
    };
    // Built and settled: nothing asked for or on the way for a while.
    int settled = 0;
    // Wants 30 frames in a row with nothing pending, as a piece may ask for a rebuild after its
    // first build; any such frame sets the count back to 0. The cap of 3000 frames, 100 s of scene
    // time, ends a run that never settles.
    for (int frame = 0; frame < 3000 && settled < 30; ++frame) {
        real.frames(1);
        settled = all_built() && home->mesh_generator->builds_in_flight() == 0 ? settled + 1 : 0;
    }
    EXPECT_EQ(settled, 30);
    for (const auto& piece : home->lod->lod.terrain_pieces) {
        put_bytes(bytes, std::span<const vec3>(piece->originalVertices));
        put_bytes(bytes, std::span<const std::uint32_t>(piece->originalTriangles));
        put_bytes(bytes, piece->splat->rgba());
    }
    return bytes;
}

TEST_F(RealBodies, WorkersBuildTheSameBytesAsTheMainThread) {
    const std::string alone = start_system_bytes(start, start_planet, 0);
    // Guards against an empty comparison: two runs that built next to nothing would also be equal.
    ASSERT_GT(alone.size(), 1000000u);
    for (int workers : {1, 8}) {
        const std::string shared = start_system_bytes(start, start_planet, workers);
        ASSERT_EQ(shared.size(), alone.size()) << workers << " workers";
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both strings, over a million
        // bytes each, on a mismatch.
        EXPECT_TRUE(shared == alone) << workers << " workers";
    }
    // The pool serves the whole process, so the tests that follow get the default count back.
    platform::set_job_workers(platform::job_pool::default_worker_count());
}

TEST(PlanetFactory, MissingTerrainShapeForAGeneratorPresetIsRefused) {
    platform::scene s;
    gen_planets& gen = s.create("generator").add<gen_planets>();
    // A copy, so the added preset does not reach the shared universe data.
    gen_planets_data data = universe().generator;
    // Duplicates a working preset and changes just its id, so the missing terrain shape is the one
    // thing wrong with it.
    data.planet_presets.push_back(data.planet_presets.front());
    data.planet_presets.back().id = "shape_nowhere";
    gen.data = &data;
    platform::log_capture log;
    std::string error;
    EXPECT_FALSE(install_planet_bodies(gen, nullptr, {}, &error));
    EXPECT_NE(error.find("record 'shape_nowhere'"), std::string::npos) << error;
    EXPECT_FALSE(gen.body_factory.create);  // plain spheres, not a half-made factory
}

}  // namespace
