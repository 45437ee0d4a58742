// Screenshots of a planet from orbit, from 2,000 units up and from the
// ground, for a person to look at (written to $VELMORA_SHOT_DIR), with a
// coarse check that the frame is not empty or black.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/window.h"
#include "shot_window.h"
#include "terrain/planet_body.h"
#include "terrain/planet_lod.h"

using platform::vec3;

using test_shots::lit_share;
using test_shots::shot_dir;

namespace {

struct view_case {
    const char* file;
    vec3 dir;          // from the centre to the viewer
    float above;       // over the ground
    vec3 look_offset;  // where the camera looks, relative to the ground point (world units)
};

TEST(PlanetScreenshots, OrbitHighAndGround) {
    std::string error;
    auto shots = test_shots::open_shot_window("velmora planet shots", 960, 540, error);
    if (!shots.window) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(shots.renderer) << error;
    platform::window* w = shots.window.get();
    platform::renderer* r = shots.renderer.get();

    const terrain_presets presets = load_terrain_presets(terrain_presets_file());
    ASSERT_TRUE(presets.ok());

    const view_case views[] = {
        {"planet_orbit.png", platform::normalized(vec3(0.5f, 0.45f, -0.75f)), 130000.0f, vec3(0.0f)},
        {"planet_2000_up.png", platform::normalized(vec3(0.62f, 0.5f, -0.6f)), 2000.0f, vec3(0.0f)},
        {"planet_ground.png", platform::normalized(vec3(0.62f, 0.5f, -0.6f)), 3.0f, vec3(0.0f)},
    };
    for (const view_case& v : views) {
        platform::scene s;
        platform::object& sun = s.create("sun");
        auto& light = sun.add<platform::sun_light>();
        light.ambient = vec3(0.18f, 0.2f, 0.24f);
        sun.set_rotation(platform::look_rotation(platform::normalized(vec3(-0.6f, -0.35f, 0.5f))));
        auto& rs = s.create("render_settings").add<platform::render_settings>();
        rs.sky.gradient_strength = 0.0f;
        rs.sky.star_density = 0.02f;
        platform::object& cam_obj = s.create("camera");
        auto& cam = cam_obj.add<platform::camera>();
        cam.fov = 60.0f;

        PlanetData record;
        record.planet_name = "Shot";
        record.seed = 20240611;
        record.size = 100000.0f;
        record.has_water = true;
        record.atmosphere_type = AtmosphereType::normal;
        platform::global_random().set_seed(1);
        planet& p =
            create_planet_body(s, record, *presets.shape_for("shape_hills", record.atmosphere_type, 1),
                               shipped_look_for(record.atmosphere_type), r->shaders());
        apply_planet_bodies(&p);
        p.target = &cam_obj;
        p.lod->target = &cam_obj;

        const vec3 ground = p.GetPosOnSphere(v.dir);
        const vec3 eye = ground + v.dir * v.above;
        cam_obj.set_position(eye);
        if (v.above > 10000.0f) {
            cam_obj.set_rotation(platform::look_rotation(-v.dir, platform::k_up));
        } else {
            // Look along the ground toward the horizon, a little down.
            const vec3 east = platform::normalized(glm::cross(platform::k_up, v.dir));
            const vec3 ahead = platform::normalized(east - v.dir * (v.above > 100.0f ? 0.35f : 0.08f));
            cam_obj.set_rotation(platform::look_rotation(ahead, v.dir));
        }
        // Let every piece build (one per frame) and fade in.
        for (int i = 0; i < 420; ++i) s.step(1.0f / 30.0f);
        for (int i = 0; i < 3; ++i) {
            r->render(s);
            w->present();
        }
        r->render(s);
        platform::image shot;
        ASSERT_TRUE(r->capture(shot));
        const auto path = shot_dir() / v.file;
        ASSERT_TRUE(platform::write_png(shot, path, &error)) << error;
        std::printf("screenshot %s: %d pieces, lit share %.2f\n", path.c_str(),
                    int(p.lod->lod.terrain_pieces.size()), lit_share(shot));
        EXPECT_GT(lit_share(shot), 0.08) << v.file;
    }
}

}  // namespace
