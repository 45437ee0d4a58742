// The start system entered with real planet bodies, for a person to look
// at (written to $VELMORA_SHOT_DIR): the start planet from orbit, and from
// 2,000 units up and from the ground near a special place, after the system
// root is moved so the planet sits at the origin, as the floating origin does. The checks only guard against
// an empty or black frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/image.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/window.h"
#include "shot_window.h"
#include "terrain/planet_factory.h"
#include "terrain/planet_lod.h"
#include "universe/star_map.h"
#include "universe/system_data.h"

using platform::vec3;

using test_shots::lit_share;
using test_shots::shot_dir;

namespace {

TEST(SystemScreenshots, StartSystemWithRealBodies) {
    std::string error;
    auto shots = test_shots::open_shot_window("velmora system shots", 960, 540, error);
    if (!shots.window) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(shots.renderer) << error;
    platform::window* w = shots.window.get();
    platform::renderer* r = shots.renderer.get();

    const universe_data data = load_universe_data(universe_data_folder());
    star_map map(data.generator);
    map.GenMap(data.map);
    const auto entry = ChooseEntrySystem(map, std::nullopt, 0);
    ASSERT_TRUE(entry);

    platform::scene s;
    platform::object& sun = s.create("sun");
    auto& light = sun.add<platform::sun_light>();
    light.ambient = vec3(0.18f, 0.2f, 0.24f);
    sun.set_rotation(platform::look_rotation(platform::normalized(vec3(-1.0f, -0.3f, 0.6f))));
    auto& rs = s.create("render_settings").add<platform::render_settings>();
    rs.sky.gradient_strength = 0.0f;
    rs.sky.star_density = 0.02f;
    platform::object& cam_obj = s.create("main_camera");
    auto& cam = cam_obj.add<platform::camera>();
    cam.fov = 60.0f;

    auto& gen = s.create("generator").add<gen_planets>();
    gen.data = &data.generator;
    gen.shaders = &r->shaders();
    ASSERT_TRUE(install_planet_bodies(gen, &r->shaders(), {}, &error)) << error;
    SpaceSystemInfo info = map.systems()[static_cast<size_t>(entry->system)].info;
    gen.GenSystem(info, false);
    finish_planet_bodies();
    planet* home = nullptr;
    for (const PlanetData& p : gen.planets_in_system)
        if (p.seed == entry->planet_seed) home = p.planet_obj->get<planet>();
    ASSERT_NE(home, nullptr);

    auto shoot = [&](const char* file, int frames) {
        for (int i = 0; i < frames; ++i) s.step(1.0f / 30.0f);
        for (int i = 0; i < 3; ++i) {
            r->render(s);
            w->present();
        }
        platform::image shot;
        EXPECT_TRUE(r->capture(shot));
        const auto path = shot_dir() / file;
        EXPECT_TRUE(platform::write_png(shot, path, &error)) << error;
        std::printf("screenshot %s: %d pieces, lit share %.2f, planet size %.0f, fog %.2g\n", path.c_str(),
                    int(home->lod->lod.terrain_pieces.size()), lit_share(shot), home->planet_data.size,
                    rs.fog.density);
        EXPECT_GT(lit_share(shot), 0.08) << file;
    };

    // From orbit, on the day side, lit from the side.
    const vec3 to_sun = -sun.forward();
    const vec3 side =
        platform::normalized(to_sun + vec3(0.0f, 0.6f, 0.0f) + glm::cross(to_sun, platform::k_up));
    vec3 centre = home->center();
    vec3 eye = centre + side * (home->planet_data.surface_heigh * 2.4f);
    cam_obj.set_position_and_rotation(eye, platform::look_rotation(centre - eye));
    shoot("system_orbit.png", 3);

    // 2,000 up over a special place on the day side: move the system so the planet is at the
    // origin first (far from it the pieces would shake in float).
    platform::object& root = gen.PlanetsRoot();
    root.set_position(root.position() - centre);
    if (platform::physics_world* pw = platform::physics_world::of(s)) pw->sync_transforms();
    centre = home->center();
    // The special place most in daylight.
    vec3 up = to_sun;
    float best = -2.0f;
    for (const PlanetObject& o : home->planet_data.planet_objects) {
        const vec3 d = platform::normalized(o.obj->position() - centre);
        if (glm::dot(d, to_sun) > best) best = glm::dot(d, to_sun), up = d;
    }
    const vec3 ground = centre + home->GetPosOnSphere(up);
    eye = ground + up * 2000.0f;
    const vec3 east = platform::normalized(glm::cross(platform::k_up, up));
    cam_obj.set_position_and_rotation(eye,
                                      platform::look_rotation(platform::normalized(east - up * 0.35f), up));
    shoot("system_2000_up.png", 420);

    // On the ground a little away from that place, looking toward it.
    const vec3 aside = platform::normalized(up * (home->planet_data.surface_heigh) + east * 60.0f);
    const vec3 foot = centre + home->GetPosOnSphere(aside);
    eye = foot + aside * 3.0f;
    const vec3 place = centre + home->GetPosOnSphere(up);
    cam_obj.set_position_and_rotation(eye, platform::look_rotation(platform::normalized(place - eye), aside));
    shoot("system_ground.png", 300);
}

}  // namespace
