// The special places' templates: every kind the data lists is built with
// its model, its lamps, room for its characters and a collider the scan
// finds; its activator switches the lamps and greets the player on every
// arrival, not only the first.
#include "universe/planet_places.h"

#include <gtest/gtest.h>

#include "platform/physics.h"
#include "universe/scan_objects.h"
#include "universe/system_data.h"

// Builds each listed kind in turn, compares it with its data row, then moves a rig in and out of
// its reach to count the greetings.
TEST(PlanetPlaces, EveryKindHasATemplateThatGreetsThePlayerOnEachArrival) {
    const universe_data data = load_universe_data(universe_data_folder());
    ASSERT_TRUE(data.ok()) << data.errors.front();
    platform::scene s;
    platform::shader_registry shaders;
    ASSERT_TRUE(shaders.load_directory(platform::default_shader_dir()).empty());
    register_place_templates(s, data.generator, &shaders);
    platform::object& rig = s.create("rig");
    for (const planet_object_template& t : data.generator.planet_objects) {
        SCOPED_TRACE(t.id);
        ASSERT_TRUE(s.has_template(t.id));
        platform::object& o = s.instantiate(t.id);
        o.set_position({0.0f, 0.0f, 1000.0f});
        EXPECT_EQ(o.layer(), k_layer_scannable);
        EXPECT_NE(o.get<platform::box_collider>(), nullptr);
        ASSERT_NE(o.find_child(k_place_model), nullptr);
        EXPECT_NE(o.find_child(k_place_model)->get<platform::mesh_renderer>(), nullptr);
        platform::object* lights = o.find_child(k_place_lights);
        ASSERT_NE(lights, nullptr);
        ASSERT_NE(o.find_child(k_place_npcs), nullptr);
        planet_object& place = *o.get<planet_object>();
        EXPECT_EQ(place.object_type, t.object_type);
        EXPECT_EQ(place.ground_plane_radius, t.ground_plane_radius);
        EXPECT_EQ(int(place.place_npcs.size()), t.npc_slots);
        distanse_activator& act = *o.get<distanse_activator>();
        EXPECT_EQ(act.dist, t.activator_dist);

        std::vector<PlanetObjectType> banners;
        int arrivals = 0;
        // The callbacks are set before Init and capture locals of this iteration by reference, so
        // the place must not run on into the next one.
        place.show_place = [&](PlanetObjectType k) { banners.push_back(k); };
        place.on_arrival = [&](planet_object&) { ++arrivals; };
        place.Init();
        place.Init();  // a second Init does not greet twice
        act.Init(&rig);
        // Puts the rig d metres to the side of the place and runs one frame, which is all the
        // activator gets to notice the change.
        const auto at = [&](float d) {
            rig.set_position(o.position() + platform::vec3(d, 0.0f, 0.0f));
            s.step(1.0f / 30.0f);
        };
        // Starts out of reach, so that the next move is a true arrival and the lamps are first
        // seen off.
        at(act.dist * 2.0f);
        EXPECT_FALSE(lights->active_self());
        EXPECT_FALSE(place.player_in_place);
        at(act.dist * 0.5f);
        EXPECT_TRUE(lights->active_self());
        EXPECT_TRUE(place.player_in_place);
        // The offset lies along a single axis, so the distance is the reach itself and tests the
        // boundary without rounding from other components.
        at(act.dist);  // exactly at the reach counts as away
        EXPECT_FALSE(place.player_in_place);
        EXPECT_FALSE(lights->active_self());
        at(act.dist * 0.9f);
        // The four moves were out, in, out, in. Two arrivals must give two banners and two calls;
        // doubled handlers from the second Init would give four.
        EXPECT_EQ(banners, std::vector<PlanetObjectType>(2, t.object_type));
        EXPECT_EQ(arrivals, 2);
        // Every kind is placed at the same spot with the same rig, so this one is removed before
        // the next is built.
        s.destroy(o);
    }
}

TEST(PlanetPlaces, TheScanMarksAPlaceWithItsKindsName) {
    const universe_data data = load_universe_data(universe_data_folder());
    ASSERT_TRUE(data.ok());
    platform::scene s;
    platform::physics_world world(s);
    // No shaders are needed, since this test looks at colliders and names and draws nothing.
    register_place_templates(s, data.generator, nullptr);
    platform::object& o = s.instantiate(data.generator.planet_objects.front().id);
    o.set_position({0.0f, 0.0f, 300.0f});
    // Carries the new position over to the physics world before the scan starts; otherwise the
    // collider could still be where it was instantiated.
    world.sync_transforms();
    std::vector<std::string> found;
    make_scan_sphere(
        s, platform::vec3(0.0f), [&](ScanedObject& so) { found.push_back(scan_text_for(so, nullptr)); },
        nullptr);
    // About 2.3 seconds, in which the scan must reach a place 300 m away. The exact comparison
    // below also requires that it is reported only once.
    for (int i = 0; i < 70; ++i) s.step(1.0f / 30.0f);
    EXPECT_EQ(found, std::vector<std::string>{"PlanetObject"});  // the tracker text without a text table
}
