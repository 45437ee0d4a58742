// Entering a star system on a headless scene.
#include "universe/gen_planets.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/log.h"
#include "platform/random.h"
#include "universe/obj_id.h"
#include "universe/planet_records.h"
#include "universe/star_map.h"
#include "universe_fixture.h"

namespace {

class EnterSystem : public ::testing::Test {
protected:
    EnterSystem() : map(shipped_universe().generator) {
        map.GenMap(shipped_universe().map);
        gen = &scene.create("generator").add<gen_planets>();
        gen->data = &shipped_universe().generator;
    }

    // Identifiers of everything under the root, in hierarchy order.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (obj_id* id : gen->PlanetsRoot().get_all_in_children<obj_id>(true)) out.push_back(id->id);
        return out;
    }

    // A copy, so an entry that changes its record leaves the map as it was for the comparisons
    // later on.
    SpaceSystemInfo info(int index) { return map.systems()[static_cast<size_t>(index)].info; }

    platform::scene scene;
    star_map map;
    gen_planets* gen = nullptr;
};

TEST_F(EnterSystem, PlanetsStationAndPlacesStandWhereTheRulesPutThem) {
    SpaceSystemInfo sys = info(7);
    gen->GenSystem(sys, false);
    ASSERT_EQ(gen->planets_in_system.size(), static_cast<size_t>(sys.planets_count));
    EXPECT_EQ(gen->system_seed, sys.seed);
    platform::object& root = gen->PlanetsRoot();
    EXPECT_EQ(root.name(), "space_system");

    const auto& planets = gen->planets_in_system;
    for (size_t i = 0; i < planets.size(); ++i) {
        const PlanetData& p = planets[i];
        platform::object* body = p.planet_obj.get();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->name(), p.planet_name);
        EXPECT_EQ(body->parent(), &root);
        // The root stands at the origin, so this is the orbit radius. The slack in the bounds
        // below, 50 at the inner limit and 100 at the outer, absorbs rounding.
        const float r = glm::length(body->position());
        EXPECT_GE(r, 500000.0f * 0.9999f);
        EXPECT_LE(r, 1000000.0f * 1.0001f);
        EXPECT_FLOAT_EQ(p.surface_heigh, 10.0f + p.size * 0.5f);
        // The sea reaches halfway up the terrain. With a surface height of 1010 and a terrain
        // height of 300 it stands at 1160, and a dry planet keeps 0 so that the higher-of-two rule
        // for places picks the surface.
        EXPECT_FLOAT_EQ(p.water_level, p.has_water ? p.surface_heigh + p.terrain_height * 0.5f : 0.0f);
        EXPECT_GT(p.terrain_height, 0.0f);
        // Compares each planet with the earlier ones only, which still covers each pair once.
        // Sizes of 2000 and 3000 need 1000 + 1500 + 4000 = 6500 between centres.
        for (size_t j = 0; j < i; ++j) {
            const PlanetData& q = planets[j];
            EXPECT_GE(glm::distance(body->position(), q.planet_obj->position()),
                      0.5f * p.size + 0.5f * q.size + 4000.0f);
        }
        // The two lists run in parallel, the type at an index belonging to the object at that
        // index.
        ASSERT_EQ(p.planet_objects.size(), p.planet_objects_types.size());
        for (const PlanetObject& place : p.planet_objects) {
            ASSERT_TRUE(place.obj);
            EXPECT_EQ(place.obj->parent(), body->find_child("objects"));
            const platform::vec3 local = place.obj->position() - body->position();
            EXPECT_NEAR(glm::length(local), std::max(p.surface_heigh, p.water_level), 1.0f);
            // Standing upright on the surface.
            EXPECT_GT(glm::dot(place.obj->up(), glm::normalize(local)), 0.999f);
        }
    }

    platform::object* station = gen->cur_station.get();
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->parent(), &root);
    EXPECT_EQ(station->position(), platform::vec3(0, 0, 3500));
    // Standing at +z and looking along -z, the station faces the origin.
    EXPECT_NEAR(glm::dot(station->forward(), platform::vec3(0, 0, -1)), 1.0f, 1e-6f);
    const auto* placeholder = station->get<station_placeholder>();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->template_index, sys.space_station_index);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(placeholder->station_name.rfind("Station: ", 0), 0u);
    // The station the searches name is the one built.
    const auto& npcs =
        shipped_universe()
            .generator.station_templates[static_cast<size_t>(map.systems()[7].info.space_station_index)]
            .npcs;
    EXPECT_EQ(station->get_all_in_children<station_npc>(true).size(), npcs.size());
    // The people above were looked up through the map's own record. This shows the entry did not
    // put another index into its copy.
    EXPECT_EQ(sys.space_station_index, map.systems()[7].info.space_station_index);
    EXPECT_NE(root.find_child("asteroid_fields"), nullptr);
}

TEST_F(EnterSystem, IdentifiersAndPositionsAreTheSameAtEveryVisit) {
    SpaceSystemInfo a = info(3), b = info(60);
    gen->GenSystem(a, false);
    const std::vector<std::string> first = ids();
    const platform::vec3 first_pos = gen->planets_in_system[0].planet_obj->position();
    // Nothing has been destroyed in this scene yet, so the count needs no step before it, unlike
    // the one at the end.
    const size_t objects = scene.object_count();
    for (const std::string& id : first) ASSERT_EQ(id.size(), 15u);
    // A set drops duplicates, so equal sizes mean no identifier occurs twice in the system.
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size());

    gen->GenSystem(b, true);
    EXPECT_NE(ids(), first);
    scene.step(0.0f);                       // frees what the entries destroyed
    platform::global_random().set_seed(4);  // unrelated draws between visits
    gen->GenSystem(a, false);
    EXPECT_EQ(ids(), first);
    EXPECT_EQ(gen->planets_in_system[0].planet_obj->position(), first_pos);
    scene.step(0.0f);
    EXPECT_EQ(scene.object_count(), objects);  // the other system left nothing behind
}

// Spread over frames, with other draws from the shared generator between
// its steps, the entry is GenSystem's to the identifier and the position,
// and leaves the generator where GenSystem leaves it.
TEST_F(EnterSystem, AnEntrySpreadOverFramesIsTheSameEntry) {
    // Lists each planet followed by its places, so comparing two lists checks their order as well
    // as their positions.
    const auto places = [this] {
        std::vector<platform::vec3> out;
        for (const PlanetData& p : gen->planets_in_system) {
            out.push_back(p.planet_obj->position());
            for (const PlanetObject& o : p.planet_objects) out.push_back(o.obj->position());
        }
        return out;
    };
    SpaceSystemInfo sys = info(7);
    gen->GenSystem(sys, false);
    const std::vector<std::string> at_once = ids();
    const std::vector<platform::vec3> where = places();
    // Kept before any other draw, as the state the spread entry has to end in.
    const platform::xorshift_state after = platform::global_random().state();

    int ready = 0;
    // Added after the entry made in one go, so it counts the spread one alone.
    gen->AddPaintSystemReady([&](bool, std::vector<PlanetData>&) { ++ready; });
    gen->StartSystem(info(7), true);
    // Starting must clear the old system's list but build nothing yet. The first planet waits for
    // a frame.
    EXPECT_TRUE(gen->planets_in_system.empty());
    int frames = 0;
    // The cap turns an entry that never finishes into a failed check instead of a hanging test.
    for (; gen->Entering() && frames < 1000; ++frames) {
        EXPECT_EQ(ready, 0);
        const size_t built = gen->planets_in_system.size();
        // Drawn between the steps of the entry, which must therefore put its own state back before
        // it continues. Otherwise identifiers would depend on what else runs during loading.
        platform::global_random().range(0, 1000);  // someone else's draw
        scene.step(1.0f / 30.0f);
        EXPECT_LE(gen->planets_in_system.size(), built + 1) << "one planet a frame at most";
    }
    EXPECT_EQ(ready, 1);
    // Planets come one a frame at most and the entry has other work besides, so it needs more
    // frames than there are planets.
    EXPECT_GT(frames, sys.planets_count);
    EXPECT_EQ(ids(), at_once);
    EXPECT_EQ(places(), where);
    // Although others drew in between, the generator must end where the entry's own sequence ends.
    EXPECT_TRUE(platform::global_random().state() == after);
}

TEST_F(EnterSystem, ReadyEventFiresOnceWithTheFlagAndCanBeRemoved) {
    int calls = 0;
    bool moved = false;
    size_t planets = 0;
    const int key = gen->AddPaintSystemReady([&](bool move, std::vector<PlanetData>& p) {
        ++calls;
        moved = move;
        planets = p.size();
    });
    SpaceSystemInfo sys = info(11);
    gen->GenSystem(sys, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(planets, gen->planets_in_system.size());
    // The handler refers to local variables, so it has to be gone before they are. The entry below
    // proves that the key removed it.
    gen->RemovePaintSystemReady(key);
    gen->GenSystem(sys, false);
    EXPECT_EQ(calls, 1);
}

TEST_F(EnterSystem, FindRawMatInPlanets) {
    SpaceSystemInfo sys = info(0);
    gen->GenSystem(sys, false);
    // Both answers depend on the shipped data and on what system 0 draws from it, so editing the
    // planet presets can change them.
    EXPECT_TRUE(gen->FindRawMatInPlanets(RawMaterialType::iron));
    EXPECT_FALSE(gen->FindRawMatInPlanets(RawMaterialType::antimatter));
}

TEST_F(EnterSystem, CrowdedOrbitsAndOceansCannotHangTheEntry) {
    // Every planet forced onto one point: placement gives up after its cap
    // and keeps the best candidate.
    gen->min_orbit = gen->max_orbit = 1.0f;
    platform::log_capture log;
    SpaceSystemInfo sys = info(5);
    gen->GenSystem(sys, false);
    // Giving up on the spacing must not drop a planet, since the count has been promised by the
    // system's record.
    EXPECT_EQ(gen->planets_in_system.size(), static_cast<size_t>(sys.planets_count));
    EXPECT_GE(log.count(platform::log_level::warning, "attempts"), 1);
    // Water planets on the plain sphere are all ocean: places stand on the water.
    for (const PlanetData& p : gen->planets_in_system) {
        if (!p.has_water) continue;
        for (const PlanetObject& o : p.planet_objects) {
            EXPECT_NEAR(glm::distance(o.obj->position(), p.planet_obj->position()), p.water_level, 1.0f);
        }
    }
}

TEST_F(EnterSystem, BadStationIndexIsReportedNotFollowed) {
    SpaceSystemInfo sys = info(2);
    platform::log_capture log;
    gen->GenSystem(sys, false);
    ASSERT_TRUE(gen->cur_station);
    // A local copy, because the shipped data is shared with other tests. The generator keeps a
    // pointer to it, so it has to outlive the entry below.
    gen_planets_data no_stations = shipped_universe().generator;
    no_stations.station_templates.clear();
    gen->data = &no_stations;
    gen->GenSystem(sys, false);
    // The first entry did build a station, so this also shows that the old one is not kept when
    // the new one cannot be made.
    EXPECT_FALSE(gen->cur_station);
    // The capture was already running during the good entry, so a count of one means only the
    // entry without templates complained.
    EXPECT_EQ(log.count(platform::log_level::error, "station template"), 1);
}

}  // namespace
