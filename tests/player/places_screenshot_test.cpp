// Screenshots for a person to look at ($VELMORA_SHOT_DIR): every kind of
// special place from 20 m on its levelled ground with its lamps on
// (place_<kind>.png), and planets of two looks from orbit
// (looks_<look>.png), with a coarse check that each frame shows something lit.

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
#include "universe/planet_places.h"
#include "universe/scan_objects.h"

using platform::vec3;
using test_shots::lit_share;
using test_shots::shot_dir;

namespace {

// Holds the sun, the camera and one planet body for a run of shots. The raw pointers refer to
// objects owned by s, so they are valid only while this struct lives, and each block of the test
// builds its own.
struct shot_scene {
    platform::scene s;
    platform::object* cam_obj = nullptr;
    platform::camera* cam = nullptr;
    planet* body = nullptr;

    shot_scene(platform::renderer& r, const PlanetContent& look, const gen_planets_data& data, bool water) {
        platform::object& sun = s.create("sun");
        auto& light = sun.add<platform::sun_light>();
        light.ambient = vec3(0.26f, 0.27f, 0.3f);
        sun.set_rotation(platform::look_rotation(platform::normalized(vec3(-0.3f, -0.8f, 0.4f))));
        s.create("settings").add<platform::render_settings>();
        cam_obj = &s.create("camera_rig");
        cam = &cam_obj->add<platform::camera>();
        cam->fov = 60.0f;
        PlanetData record;
        record.planet_name = "Shot";
        record.seed = 20240611;
        record.size = 100000.0f;
        record.has_water = water;
        // A look with no listed atmospheres falls back to normal. The value stored here also picks
        // the terrain shape below, so sky and relief come from the same choice.
        record.atmosphere_type = look.atmospheres.empty() ? AtmosphereType::normal : look.atmospheres.front();
        const terrain_presets presets = load_terrain_presets(terrain_presets_file());
        // Seeded right before the body is created, so whatever that draws from the global
        // generator starts from the same state on every run. Together with the fixed record seed
        // this keeps pictures comparable.
        platform::global_random().set_seed(1);
        body = &create_planet_body(s, record, *presets.shape_for("shape_hills", record.atmosphere_type, 1),
                                   ground_look_of(look, data), r.shaders());
        apply_planet_bodies(body);
        // Both the body and its level-of-detail object follow the camera rig, so a caller moves
        // cam_obj first and then runs frames before taking the shot.
        body->target = cam_obj;
        body->lod->target = cam_obj;
        body->max_minerals_around = 0;
    }
    // Returns a world position. The direction may have any length except zero, because it is
    // normalised before the surface lookup.
    vec3 ground(const vec3& dir) { return body->center() + body->GetPosOnSphere(platform::normalized(dir)); }
    // A dry, level enough spot near `dir`.
    vec3 dry_dir(vec3 dir) {
        // Each step shifts the direction by at most about two degrees, with 2.0 as the margin over
        // water. Only water is tested here; slope is tested where the places are set down. If all
        // 80 tries are wet, the last direction is returned.
        for (int i = 0; i < 80 && body->IsUnderwaterPoint(ground(dir), 2.0f); ++i)
            dir = platform::normalized(dir + vec3(0.03f, 0.01f, 0.02f));
        return platform::normalized(dir);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(1.0f / 30.0f);
    }
};

bool save_shot(platform::renderer& r, platform::window& w, platform::scene& s, const char* file,
               std::string& error) {
    // Three frames are drawn and presented, then a fourth is drawn but not presented, so the
    // capture follows directly on a finished render.
    for (int i = 0; i < 3; ++i) {
        r.render(s);
        w.present();
    }
    r.render(s);
    platform::image shot;
    if (!r.capture(shot)) return false;
    const auto path = shot_dir() / file;
    if (!platform::write_png(shot, path, &error)) return false;
    std::printf("screenshot %s: lit share %.2f\n", path.c_str(), lit_share(shot));
    // A frame passes only above 8 percent lit. This failure leaves error untouched, so the share
    // printed above is what tells a dark picture from a failed write.
    return lit_share(shot) > 0.08;
}

TEST(PlacesScreenshots, EveryPlaceKindAndTwoLooks) {
    std::string error;
    auto shots = test_shots::open_shot_window("velmora places shots", 960, 540, error);
    // No window means a machine without a display, which skips the test. A window without a
    // renderer is a real failure and stops it.
    if (!shots.window) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(shots.renderer) << error;
    platform::window& w = *shots.window;
    platform::renderer& r = *shots.renderer;
    const universe_data data = load_universe_data(universe_data_folder());
    ASSERT_TRUE(data.ok());
    const gen_planets_data& gen = data.generator;
    const PlanetContent& meadow = gen.plants_presets.front();

    {
        // Every place kind in a row along the ground, each shot from 20 m.
        shot_scene sc(r, meadow, gen, true);
        // The templates must be registered before the loop below can instantiate places by their
        // id.
        register_place_templates(sc.s, gen, &r.shaders());
        const vec3 base = sc.dry_dir({0.62f, 0.5f, -0.6f});
        const vec3 east = platform::normalized(glm::cross(platform::k_up, base));
        // Turns metres along the ground into a step on the unit direction. With 250 m between
        // places, index 3 starts about 750 m east of base.
        const float unit = 1.0f / sc.body->planet_data.surface_heigh;
        std::vector<platform::object*> places;
        platform::object* root = sc.body->owner().find_child("objects");
        for (size_t i = 0; i < gen.planet_objects.size(); ++i) {
            vec3 dir = platform::normalized(base + east * (250.0f * float(i) * unit));
            const vec3 north = platform::normalized(glm::cross(dir, east));
            // As the entry does, on flat dry ground: step along until it is.
            for (int k = 0; k < 60; ++k) {
                const vec3 g = sc.ground(dir);
                // The dot product is the cosine of the slope, so 0.97 allows about 14 degrees.
                // Sixty steps of 7 m search roughly 420 m northward; if none fits, the last spot
                // is used as it is.
                if (glm::dot(sc.body->CalcNormal(g, dir), dir) >= 0.97f &&
                    !sc.body->IsUnderwaterPoint(g, 0.0f))
                    break;
                dir = platform::normalized(dir + north * (7.0f * unit));
            }
            platform::object& o = sc.s.instantiate(gen.planet_objects[i].id, root);
            const vec3 at = sc.ground(dir);
            o.set_position_and_rotation(at, platform::from_to_rotation(platform::k_up, dir));
            sc.body->planet_data.planet_objects.push_back({&o});
            places.push_back(&o);
        }
        // Runs once, after every place has been added to planet_data, and before the camera loop,
        // which reads the ground height at each eye point.
        sc.body->RefreshPlanetObjects();
        for (size_t i = 0; i < places.size(); ++i) {
            platform::object& o = *places[i];
            const vec3 up = o.up();
            // From the front (the door side, local +Z) and a little to the right.
            const vec3 back = platform::normalized(o.forward() * 0.85f + o.right() * 0.5f);
            const vec3 eye_dir = platform::normalized(o.position() + back * 20.0f - sc.body->center());
            // Head height over the ground 20 m off, and never below the place's own floor.
            const float over = glm::dot(sc.ground(eye_dir) - o.position(), up);
            // If the ground at the eye lies 2 m below the place, over is clamped to 0 and the eye
            // sits 3 m above the place's origin. If it lies 1.5 m higher, the eye rises to 4.5 m.
            const vec3 eye = o.position() + back * 20.0f + up * (std::max(over, 0.0f) + 3.0f);
            sc.cam_obj->set_position(eye);
            const vec3 look = o.position() + up * 4.5f - eye;
            // The up hint is the planet's radial direction at the eye, not world up, which keeps
            // the horizon level anywhere on the ball.
            sc.cam_obj->set_rotation(platform::look_rotation(platform::normalized(look), eye_dir));
            // The activator measures its distance to the camera here, as it would to the player.
            // The lamp check at the end of this loop depends on it.
            if (auto* a = o.get<distanse_activator>()) a->Init(sc.cam_obj);
            // The first view starts from a body that has not been stepped yet, so it gets 14
            // seconds; the later ones are a short way along the same ground and get 4.
            sc.frames(i == 0 ? 420 : 120);
            const std::string file =
                platform::cat("place_", save_enum_name(gen.planet_objects[i].object_type), ".png");
            EXPECT_TRUE(save_shot(r, w, sc.s, file.c_str(), error)) << file << " " << error;
            EXPECT_TRUE(o.find_child(k_place_lights)->active_self()) << file;
        }
    }

    {
        // Two looks from orbit: the green world of the meadow and the dunes of
        // the desert.
        for (const char* id : {"look_meadow", "look_desert"}) {
            const PlanetContent* look = nullptr;
            for (const PlanetContent& c : gen.plants_presets)
                if (c.id == id) look = &c;
            // look stays null when no preset has this id, so this must stop the test before the
            // dereference below.
            ASSERT_NE(look, nullptr) << id;
            shot_scene sc(r, *look, gen, look->can_water);
            const vec3 dir = platform::normalized(vec3(0.5f, 0.45f, -0.75f));
            // The camera goes out along the same ray from the centre that it then looks back down,
            // which puts the planet in the middle of the frame.
            sc.cam_obj->set_position(sc.ground(dir) + dir * 130000.0f);
            sc.cam_obj->set_rotation(platform::look_rotation(-dir, platform::k_up));
            sc.frames(30);
            const std::string file = platform::cat("looks_", id, ".png");
            EXPECT_TRUE(save_shot(r, w, sc.s, file.c_str(), error)) << file;
        }
    }
}

}  // namespace
