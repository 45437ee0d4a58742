// A planet's fog goes to the sky settings of the world it belongs to, even
// when other settings (the start screen's, switched off) come first.

#include <gtest/gtest.h>

#include "platform/random.h"
#include "terrain/planet_body.h"

TEST(PlanetFog, GoesToTheSettingsOfThePlanetsOwnWorld) {
    platform::scene s;
    platform::shader_registry shaders;
    ASSERT_TRUE(shaders.load_directory(platform::default_shader_dir()).empty());
    const terrain_presets presets = load_terrain_presets(terrain_presets_file());
    ASSERT_TRUE(presets.ok());

    // Created before the world, so a search through the scene for the first render settings would
    // meet these and not the world's.
    platform::object& backdrop = s.create("start_backdrop");
    auto& backdrop_sky = backdrop.add<platform::render_settings>();
    backdrop.set_active(false);
    platform::object& world = s.create("space_system");
    auto& world_sky = world.add<platform::render_settings>();
    s.create("sun").add<platform::sun_light>();

    PlanetData record;
    record.planet_name = "Fog";
    record.seed = 515151;
    record.size = 100000.0f;
    record.atmosphere_type = AtmosphereType::normal;
    platform::global_random().set_seed(3);
    // Passing &world ties the planet to that world; the settings found there are the ones its fog
    // must reach.
    planet& p =
        create_planet_body(s, record, *presets.shape_for("shape_hills", record.atmosphere_type, record.seed),
                           shipped_look_for(record.atmosphere_type), shaders, &world, {});
    platform::object& eye = s.create("camera", &world);
    eye.add<platform::camera>();
    const platform::vec3 up(0.0f, 1.0f, 0.0f);
    // Two units above the ground puts the camera well inside the atmosphere. Unlike the body
    // tests, no target is assigned by hand here.
    eye.set_position(p.center() + p.GetPosOnSphere(up) + up * 2.0f);
    for (int i = 0; i < 5; ++i) s.step(1.0f / 30.0f);

    EXPECT_TRUE(world_sky.fog.enabled);
    EXPECT_GT(world_sky.fog.density, 0.0f);
    // The start screen's settings must stay untouched: writing the fog to both would satisfy the
    // checks above but not this one.
    EXPECT_FALSE(backdrop_sky.fog.enabled);
}
