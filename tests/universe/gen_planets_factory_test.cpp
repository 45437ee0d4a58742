// The body-factory hook of system entry, with stand-in factories: the
// entry's draws, and so every identifier and position, must not depend on
// whether or how real bodies are built.
#include <gtest/gtest.h>

#include <map>

#include "platform/log.h"
#include "platform/random.h"
#include "universe/gen_planets.h"
#include "universe/obj_id.h"
#include "universe/star_map.h"
#include "universe_fixture.h"

namespace {

// What one entry leaves behind that later visits and saves depend on.
struct entry_result {
    std::vector<std::string> ids;
    std::vector<platform::vec3> positions;
    std::vector<int> look_indices;
    std::vector<size_t> places;
    // Catches a draw too many or too few even when it came after the last visible result, where
    // identifiers and positions would still agree.
    platform::xorshift_state after;
};

void expect_same(const entry_result& a, const entry_result& b, int system) {
    EXPECT_EQ(a.ids, b.ids) << "system " << system;
    EXPECT_EQ(a.positions, b.positions) << "system " << system;
    EXPECT_EQ(a.look_indices, b.look_indices) << "system " << system;
    EXPECT_EQ(a.places, b.places) << "system " << system;
    EXPECT_TRUE(a.after == b.after) << "system " << system << ": the generator ends elsewhere";
}

class BodyFactory : public ::testing::Test {
protected:
    BodyFactory() : map(shipped_universe().generator) {
        map.GenMap(shipped_universe().map);
        gen = &scene.create("generator").add<gen_planets>();
        gen->data = &shipped_universe().generator;
    }

    entry_result enter(int system) {
        // A copy, so nothing an entry writes to its record reaches the map or a later visit to the
        // same system.
        SpaceSystemInfo info = map.systems()[static_cast<size_t>(system)].info;
        gen->GenSystem(info, false);
        entry_result r;
        // Read right after the entry, before the scene step below gives anything else a chance to
        // draw.
        r.after = platform::global_random().state();
        for (obj_id* id : gen->PlanetsRoot().get_all_in_children<obj_id>(true)) r.ids.push_back(id->id);
        for (const PlanetData& p : gen->planets_in_system) {
            r.positions.push_back(p.planet_obj->position());
            r.look_indices.push_back(p.planet_obj->get<planet_body>()->look_index);
            r.places.push_back(p.planet_objects.size());
        }
        // Frees what the entry destroyed, so that object counts taken afterwards see only the
        // current system. The results above are copies and do not depend on it.
        scene.step(0.0f);
        return r;
    }

    // A stand-in body: the children the entry looks for, and the draws its
    // clouds would take plus `extra_draws` more.
    void fake_factory(int extra_draws) {
        gen->body_factory.create = [this, extra_draws](PlanetData& record, int, const PlanetPresset* preset,
                                                       const PlanetContent*,
                                                       platform::object& parent) -> platform::object& {
            platform::object& body = scene.create(record.planet_name, &parent);
            // The entry hangs a planet's places under a child of this name, so a factory's body
            // has to bring one.
            scene.create("objects", &body);
            platform::xorshift_random& rnd = platform::global_random();
            // One rotation per cloud, the share of the sequence a body is allowed to use. The
            // entry compares against this count and reports a body that strays from it.
            for (int c = 0; c < gen->clouds_count; ++c) rnd.rotation();
            for (int i = 0; i < extra_draws; ++i) rnd.next_uint();
            // Recorded even when no preset came, so the lookup by planet name in the test finds
            // the planet and fails on the id instead of throwing.
            presets_given[record.planet_name] = preset ? preset->id : "";
            record.terrain_height = 321.0f;
            record.water_level = record.has_water ? 1.0f : 0.0f;
            return body;
        };
    }

    platform::scene scene;
    star_map map;
    gen_planets* gen = nullptr;
    std::map<std::string, std::string> presets_given;
};

TEST_F(BodyFactory, EntryDrawsTheSameWithAndWithoutBodies) {
    const int systems[] = {0, 7, 42};
    for (const int sys : systems) {
        // Removes the hooks left by the previous system, which refer to counters that no longer
        // exist.
        gen->body_factory = {};
        const entry_result plain = enter(sys);
        // Which preset the plain entry picked, by its terrain height.
        std::map<std::string, float> plain_height;
        SpaceSystemInfo info = map.systems()[static_cast<size_t>(sys)].info;
        gen->GenSystem(info, false);
        for (const PlanetData& p : gen->planets_in_system) plain_height[p.planet_name] = p.terrain_height;
        scene.step(0.0f);

        fake_factory(0);
        // The hooks below capture these by reference, so no entry may run with them once this pass
        // of the loop is over.
        int ready = 0, surface_calls = 0;
        gen->body_factory.places_ready = [&](PlanetData& record) {
            ++ready;
            EXPECT_EQ(record.planet_objects.size(), record.planet_objects_types.size());
        };
        // A real surface refuses many draws; the entry must not notice.
        gen->body_factory.surface_point = [&](PlanetData& record) {
            ++surface_calls;
            // The first call burns 2 draws, the 36th 37 and the 37th only 1. With a count that
            // keeps changing, the entry cannot make up for it by a fixed skip and has to keep its
            // own sequence apart.
            for (int i = 0; i < 1 + surface_calls % 37; ++i) platform::global_random().next_uint();
            // The 7 units above the planet's own surface height show later that a place came from
            // this hook and not from the plain sphere.
            return record.planet_obj->position() + platform::vec3(0.0f, record.surface_heigh + 7.0f, 0.0f);
        };
        const entry_result real = enter(sys);
        // The result holds planet positions and the number of places, not where places stand, so
        // the different surface does not disturb the comparison.
        expect_same(real, plain, sys);
        EXPECT_EQ(ready, static_cast<int>(gen->planets_in_system.size()));

        for (const PlanetData& p : gen->planets_in_system) {
            // The factory got the preset the entry picks, and its numbers stay.
            const std::string& id = presets_given.at(p.planet_name);
            const auto& presets = shipped_universe().generator.planet_presets;
            const auto it = std::find_if(presets.begin(), presets.end(),
                                         [&](const PlanetPresset& q) { return q.id == id; });
            ASSERT_NE(it, presets.end()) << p.planet_name;
            EXPECT_EQ(it->terrain_height, plain_height.at(p.planet_name)) << p.planet_name;
            // The factory's own number has replaced the preset's, and the entry must not write the
            // preset's back after the body is built.
            EXPECT_EQ(p.terrain_height, 321.0f);
            EXPECT_EQ(p.water_level, p.has_water ? 1.0f : 0.0f);
            // Places stand where the body's surface said, upright.
            for (const PlanetObject& place : p.planet_objects) {
                const platform::vec3 local = place.obj->position() - p.planet_obj->position();
                // Positions can be near 1000000, where neighbouring floats lie 0.0625 apart, so
                // the difference of two of them cannot be exact.
                EXPECT_NEAR(local.y, p.surface_heigh + 7.0f, 0.5f);
                EXPECT_GT(glm::dot(place.obj->up(), platform::k_up), 0.9999f);
            }
        }
    }
}

TEST_F(BodyFactory, BodyThatDrawsTooMuchIsReportedAndTheSequenceKept) {
    const entry_result plain = enter(7);
    fake_factory(3);
    // Starts after the plain entry, so the count below covers only the entry with the greedy
    // factory.
    platform::log_capture log;
    const entry_result real = enter(7);
    // Three extra draws per body must not leak: the entry has to resume where the clouds alone
    // would have left the generator.
    expect_same(real, plain, 7);
    EXPECT_EQ(log.count(platform::log_level::error, "cloud rotations"),
              static_cast<int>(gen->planets_in_system.size()));
}

TEST_F(BodyFactory, BodiesAreClearedAtTheNextEntry) {
    fake_factory(0);
    enter(3);
    // Systems differ in size, so the count is only comparable with another visit to the same one.
    // Bodies left over from either earlier entry would raise it.
    const size_t objects = scene.object_count();
    enter(60);
    enter(3);
    EXPECT_EQ(scene.object_count(), objects);
}

}  // namespace
