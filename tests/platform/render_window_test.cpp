// Windowed smoke tests: a real GL context (X11 under Xvfb, or SDL's
// offscreen driver), the lit sphere, a screenshot checked pixel by pixel.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/window.h"
#include "shot_window.h"

namespace platform {
namespace {

// What analyse() finds in a screenshot. The centres are mean pixel positions with y counted from
// the top row, and stay at zero when no pixel of that colour is found, so a test must check the
// count before it trusts a centre.
struct colour_stats {
    int red = 0, green = 0, blue = 0;  // marker-coloured pixels
    vec2 red_centre{0}, green_centre{0};
    int distinct = 0;
};

// True when each of red, green and blue is less than 40 away from the wanted value; alpha is
// ignored. (220, 30, 10) passes for pure red, as the differences are 35, 30 and 10, while a red of
// 215 is exactly 40 off and fails.
bool is(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

// Goes over the image once, counting marker colours and adding up their positions, then turns the
// sums into means.
colour_stats analyse(const image& img) {
    colour_stats s;
    std::vector<uint32_t> seen;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.pixel(x, y);
            if (is(p, 255, 0, 0)) {
                ++s.red;
                s.red_centre += vec2(x, y);
            }
            if (is(p, 0, 255, 0)) {
                ++s.green;
                s.green_centre += vec2(x, y);
            }
            if (is(p, 0, 0, 255)) ++s.blue;
            // Keeps the top four bits of each channel, so nearly equal shades count as one colour:
            // 96 to 111 all become 6. That leaves at most 4096 keys, which bounds the linear
            // search below.
            const uint32_t key = uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4);
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    // The guard avoids a division by zero when the colour is missing.
    if (s.red) s.red_centre /= float(s.red);
    if (s.green) s.green_centre /= float(s.green);
    s.distinct = int(seen.size());
    return s;
}

// Weighted brightness from 0 to 255; the weights add up to 1, with green counting most.
float luminance(const image& img, int x, int y) {
    const uint8_t* p = img.pixel(x, y);
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

TEST(render_window, lit_sphere_screenshot_shows_light_orientation_and_depth) {
    log_capture logs;
    std::string open_error;
    auto shots = test_shots::open_shot_window("velmora render test", 320, 240, open_error);
    // A machine without a display skips the test, but a window without a renderer is a real
    // failure, which the next check reports.
    if (!shots.window) GTEST_SKIP() << "no display: " << open_error;
    ASSERT_TRUE(shots.renderer) << open_error;
    window* w = shots.window.get();
    renderer* r = shots.renderer.get();

    scene s;
    const smoke_scene smoke = build_smoke_scene(s, r->shaders());
    ASSERT_NE(smoke.sphere, nullptr);
    int overlay_calls = 0;
    r->set_overlay([&] { ++overlay_calls; });
    for (int i = 0; i < 3; ++i) {
        w->pump_events();
        s.step(1.0f / 30.0f);
        r->render(s);
        // The last frame is not presented, because the contents of the back buffer are undefined
        // after a swap and capture() has to read this very frame.
        if (i < 2) w->present();
    }
    // The overlay runs once for each render() call, whether or not the frame is presented.
    EXPECT_EQ(overlay_calls, 3);
    image shot;
    ASSERT_TRUE(r->capture(shot));
    // Compared with the drawable size and not with the 320 by 240 asked for, since the two can
    // differ. The checks below use fractions of the captured size for the same reason.
    ASSERT_EQ(shot.width, w->drawable_size().x);
    ASSERT_EQ(shot.height, w->drawable_size().y);
    EXPECT_EQ(logs.count(log_level::error), 0) << logs.lines().front().text;

    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    const auto path = std::filesystem::path(dir ? dir : ".") / "render_smoke.png";
    std::string error;
    // Written before the pixel checks, so the picture is there to look at when one of them fails.
    EXPECT_TRUE(write_png(shot, path, &error)) << error;

    const colour_stats st = analyse(shot);
    EXPECT_GT(st.distinct, 20) << "the frame is (nearly) one colour";
    // +X is on the right of the screen, +Y at the top (image rows run top down).
    ASSERT_GT(st.red, 20);
    ASSERT_GT(st.green, 20);
    EXPECT_GT(st.red_centre.x, shot.width * 0.7f);
    EXPECT_NEAR(st.red_centre.y, shot.height * 0.5f, shot.height * 0.1f);
    EXPECT_LT(st.green_centre.y, shot.height * 0.3f);
    EXPECT_NEAR(st.green_centre.x, shot.width * 0.5f, shot.width * 0.1f);
    // The +Z marker sits behind the sphere: depth must hide it.
    EXPECT_EQ(st.blue, 0);
    // Sunlight comes from the upper left: that side of the sphere is brighter.
    const int cx = shot.width / 2, cy = shot.height / 2, d = shot.height / 8;
    EXPECT_GT(luminance(shot, cx - d, cy - d), luminance(shot, cx + d, cy + d) + 40.0f);
    // The sky behind is a gradient: lighter at the horizon than the zenith.
    EXPECT_NE(luminance(shot, 4, 2), luminance(shot, 4, cy));
}

// The same lit cubes, turned and scaled, drawn one call each and then in
// one instanced call: the pixels agree.
TEST(render_window, instanced_draws_put_the_pixels_of_single_draws) {
    std::string open_error;
    auto shots = test_shots::open_shot_window("velmora render test", 320, 240, open_error);
    if (!shots.window) GTEST_SKIP() << "no display: " << open_error;
    ASSERT_TRUE(shots.renderer) << open_error;
    renderer* r = shots.renderer.get();
    log_capture logs;

    scene s;
    object& sun = s.create("sun");
    sun.add<sun_light>();
    sun.set_rotation(look_rotation(normalized(vec3(1.0f, -1.0f, 2.0f))));
    auto& cam = s.create("camera").add<camera>();
    // A black background leaves the cubes as the only bright pixels, which the count of lit pixels
    // below depends on.
    cam.clear = camera_clear::color;
    cam.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    const std::unique_ptr<mesh> cube = mesh::make_cube(1.0f);
    // One material for six cubes: they can go out in one call only if they share it, and changing
    // its shader later changes them all at once.
    material m(*r->shaders().find("Velmora/Lit"));
    m.set_color("_Color", {0.9f, 0.6f, 0.3f, 1.0f});
    for (int i = 0; i < 6; ++i) {
        object& o = s.create("cube");
        const int column = i % 3, row = i / 3;  // two rows of three
        // For i = 4 the column and row are both 1, which puts the cube at (0, 0.8, 6).
        o.set_position({float(column) * 1.6f - 1.6f, float(row) * 1.6f - 0.8f, 6.0f});
        // Different turns and sizes make each instance's matrix unique, so a mixed-up matrix or a
        // wrongly turned normal shows in the pixels.
        o.set_rotation(euler(20.0f * float(i), 35.0f + 10.0f * float(i), 0.0f));
        o.set_local_scale(vec3(0.6f + 0.1f * float(i)));
        auto& mr = o.add<mesh_renderer>();
        mr.set_shared_mesh(cube.get());
        mr.set_shared_material(&m);
    }
    s.step(1.0f / 30.0f);
    r->render(s);
    image single;
    ASSERT_TRUE(r->capture(single));
    EXPECT_EQ(r->stats().draws, 6);
    // The colour set earlier stays with the material through the switch. The scene is not stepped
    // again, so both pictures show the same poses.
    m.set_shader(*r->shaders().find("Velmora/LitInstanced"));
    r->render(s);
    image batched;
    ASSERT_TRUE(r->capture(batched));
    EXPECT_EQ(r->stats().draws, 1);
    ASSERT_EQ(single.width, batched.width);
    ASSERT_EQ(single.height, batched.height);
    int lit = 0, differ = 0;
    for (int y = 0; y < single.height; ++y)
        for (int x = 0; x < single.width; ++x) {
            const uint8_t* a = single.pixel(x, y);
            const uint8_t* b = batched.pixel(x, y);
            lit += a[0] > 40;
            // Counts single channels, not pixels, and lets a difference of up to 3 pass as
            // rounding. At 320 by 240 there are 230,400 channels, of which fewer than 20 may
            // differ.
            for (int c = 0; c < 3; ++c) differ += std::abs(a[c] - b[c]) > 3 ? 1 : 0;
        }
    // Without this, two black pictures would also agree.
    EXPECT_GT(lit, 2000) << "the cubes are on screen";
    EXPECT_LT(differ, 20);
    EXPECT_EQ(logs.count(log_level::error), 0);
}

TEST(render_window, camera_into_render_texture_then_sampled_on_screen) {
    std::string open_error;
    auto shots = test_shots::open_shot_window("velmora render test", 320, 240, open_error);
    if (!shots.window) GTEST_SKIP() << "no display: " << open_error;
    ASSERT_TRUE(shots.renderer) << open_error;
    renderer* r = shots.renderer.get();
    log_capture logs;

    scene s;
    render_texture target(64, 64);
    object& rt_cam = s.create("rt_camera");
    auto& c1 = rt_cam.add<camera>();
    // Drawn before the main camera, so the texture is already filled when the cube samples it in
    // the same frame.
    c1.depth = -1;
    c1.clear = camera_clear::color;
    c1.clear_color = {0, 1, 0, 1};
    // No object is on layer 3, so the target ends up plain green and the cube's own image cannot
    // feed back into it.
    c1.culling_mask = 1u << 3;  // sees nothing but its clear colour
    c1.target = weak<render_texture>(&target);

    object& main_cam = s.create("camera");
    // The near face of the cube is 1.5 units away. It covers the middle of the screen but leaves
    // the corners to the black background.
    main_cam.set_position({0, 0, -2});
    auto& c2 = main_cam.add<camera>();
    c2.clear = camera_clear::color;
    c2.clear_color = {0, 0, 0, 1};

    object& quad = s.create("screen_quad");
    auto& mr = quad.add<mesh_renderer>();
    mr.set_mesh(mesh::make_cube(1.0f));
    auto m = std::make_unique<material>(*r->shaders().find("Velmora/Unlit"));
    m->set_texture("_MainTex", &target);
    mr.set_material(std::move(m));

    s.step(1.0f / 30.0f);
    r->render(s);
    image shot;
    ASSERT_TRUE(r->capture(shot));
    const uint8_t* centre = shot.pixel(shot.width / 2, shot.height / 2);
    EXPECT_TRUE(is(centre, 0, 255, 0)) << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
    // A black corner shows that the first camera's green went into its target and not over the
    // whole screen.
    const uint8_t* corner = shot.pixel(2, 2);
    EXPECT_TRUE(is(corner, 0, 0, 0));
    EXPECT_EQ(logs.count(log_level::error), 0);
}

// A planet 900,000 units out, with a shell 10 units inside it that must stay
// hidden, and a cube 0.5 units from the camera: one depth buffer serves both
// only with logarithmic depth. The whole scene sits a million units from the
// origin, so float world positions alone would shake it apart.
TEST(render_window, planet_scale_depth_has_no_fighting) {
    std::string open_error;
    auto shots = test_shots::open_shot_window("velmora render test", 320, 240, open_error);
    if (!shots.window) GTEST_SKIP() << "no display: " << open_error;
    ASSERT_TRUE(shots.renderer) << open_error;
    renderer* r = shots.renderer.get();
    log_capture logs;
    const shader* unlit = r->shaders().find("Velmora/Unlit");

    scene s;
    const vec3 origin(1'000'000.0f, 0.0f, 1'000'000.0f);
    object& cam_obj = s.create("camera");
    cam_obj.set_position(origin);
    auto& cam = cam_obj.add<camera>();
    cam.near_clip = 0.1f;
    // With near at 0.1, an ordinary projection would separate the planet and its shell by only
    // about 3e-12 of the depth range from -1 to 1. Logarithmic depth makes that about 1.6e-6.
    cam.far_clip = 2'000'000.0f;
    cam.clear = camera_clear::sky;
    object& settings = s.create("settings");
    settings.add<render_settings>().sky.star_density = 0.05f;

    const auto ball = [&](std::string name, vec3 pos, float radius, vec4 colour) -> object& {
        object& o = s.create(std::move(name));
        o.set_position(pos);
        // The mesh has radius 0.5, so scaling by twice the wanted radius gives exactly that
        // radius.
        o.set_local_scale(vec3(radius * 2.0f));
        auto& mr = o.add<mesh_renderer>();
        mr.set_mesh(mesh::make_uv_sphere(0.5f, 64, 32));
        auto m = std::make_unique<material>(*unlit);
        m->set_color("_Color", colour);
        mr.set_material(std::move(m));
        return o;
    };
    ball("planet", origin + vec3(0, 0, 900'000), 60'000.0f, {0, 1, 0, 1});
    // The same centre with a radius 10 smaller, so its front lies at 840,010 units behind the
    // planet's at 840,000. Any red pixel means that the depth test picked the wrong one.
    ball("inner_shell", origin + vec3(0, 0, 900'000), 59'990.0f, {1, 0, 0, 1});
    object& cube = s.create("cube");
    // Floats near a million are 1/16 apart, so the x offset of 0.12 is stored as 0.125. The cube's
    // near face is about 0.45 units away, well past the near plane.
    cube.set_position(origin + vec3(0.12f, -0.08f, 0.5f));
    auto& cr = cube.add<mesh_renderer>();
    cr.set_mesh(mesh::make_cube(0.1f));
    auto cm = std::make_unique<material>(*unlit);
    cm->set_color("_Color", {0, 0, 1, 1});
    cr.set_material(std::move(cm));

    // Lines and particles use their own shaders; they must compile and draw.
    object& route = s.create("route");
    auto& line = route.add<line_renderer>();
    // Line points are world positions, so they need the far origin added like the objects.
    line.points = {origin + vec3(-2, 1, 10), origin + vec3(2, 1, 10)};
    line.start_color = line.end_color = {1, 1, 0, 1};
    object& sparks = s.create("sparks");
    sparks.set_position(origin + vec3(-1, -1, 8));
    sparks.add<particle_emitter>().rate = 60.0f;

    // Ten steps make a third of a second, time for about 20 particles at 60 per second.
    for (int i = 0; i < 10; ++i) s.step(1.0f / 30.0f);
    r->render(s);
    image shot;
    ASSERT_TRUE(r->capture(shot));
    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    // The result is ignored on purpose: the picture is for a person to look at and no check
    // depends on it.
    write_png(shot, std::filesystem::path(dir ? dir : ".") / "render_planet_depth.png");

    const colour_stats st = analyse(shot);
    EXPECT_GT(st.green, 300) << "the planet is not drawn";  // about 600 pixels across 4 degrees
    EXPECT_EQ(st.red, 0) << "the inner shell shows through: depth is fighting";
    EXPECT_GT(st.blue, 100) << "the near cube is clipped";
    int yellow = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) yellow += is(shot.pixel(x, y), 255, 255, 0) ? 1 : 0;
    EXPECT_GT(yellow, 20) << "the line is not drawn";
    EXPECT_EQ(logs.count(log_level::error), 0) << logs.lines().front().text;
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Standing on a big planet, the ground's coarse triangles reach behind the
// viewer; clipping them must keep the part in front, not cut it away.
TEST(render_window, ground_triangles_reaching_behind_the_camera_still_cover_the_view) {
    std::string open_error;
    auto shots = test_shots::open_shot_window("velmora render test", 320, 240, open_error);
    if (!shots.window) GTEST_SKIP() << "no display: " << open_error;
    ASSERT_TRUE(shots.renderer) << open_error;
    renderer* r = shots.renderer.get();

    scene s;
    object& cam = s.create("camera");
    // Eye height above the ground. The camera looks level, so the horizon falls on the middle row
    // of the picture.
    cam.set_position(vec3(0.0f, 1.8f, 0.0f));
    auto& c = cam.add<camera>();
    c.clear = camera_clear::color;
    c.clear_color = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    c.near_clip = 0.1f;

    // One quad 20 km across with the camera near its middle.
    object& ground = s.create("ground");
    auto m = std::make_unique<mesh>();
    const float h = 10000.0f;
    m->set_positions({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}});
    // Both triangles wind clockwise seen from above, which makes the top the front face that the
    // camera sees.
    ASSERT_TRUE(m->set_indices({0, 1, 2, 0, 2, 3}));
    m->recalculate_normals();
    auto& mr = ground.add<mesh_renderer>();
    mr.set_mesh(std::move(m));
    auto mat = std::make_unique<material>(*r->shaders().find("Velmora/Unlit"));
    mat->set_color("_Color", vec4(0.0f, 1.0f, 0.0f, 1.0f));
    mr.set_material(std::move(mat));

    s.step(1.0f / 30.0f);
    r->render(s);
    image shot;
    ASSERT_TRUE(r->capture(shot));
    // Everything below the horizon (the lower half of the frame) is ground.
    int ground_pixels = 0, lower = 0;
    // Starts four rows under the middle to stay clear of the horizon itself. At 240 rows that
    // leaves 116 rows of 320 pixels, 37,120 in all.
    for (int y = shot.height / 2 + 4; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x, ++lower)
            if (is(shot.pixel(x, y), 0, 255, 0)) ++ground_pixels;
    // Five percent may be missing. Losing one of the two triangles at the near plane would take
    // away far more than that.
    EXPECT_GT(ground_pixels, lower * 95 / 100);
}

}  // namespace
}  // namespace platform
