// Windowed screenshots, looked at by a person: the start system from orbit
// and the star map with a route and an open system window. Label "window";
// scripts/run-tests gives them Xvfb. The checks only guard against a blank
// or one-colour frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fakes/recording_saves.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "universe/gen_planets.h"
#include "universe/map_camera.h"
#include "universe/space_map.h"
#include "universe/system_info_window.h"
#include "universe_fixture.h"

namespace {

// Members are destroyed in reverse order, so the renderer goes before the window it was made from.
// Keep win first.
struct view {
    std::unique_ptr<platform::window> win;
    std::unique_ptr<platform::renderer> gfx;
};

// Either pointer may come back null: no renderer is tried without a window. The caller must test
// both before use.
view open_view() {
    view v;
    platform::window_config cfg;
    cfg.title = "velmora universe shots";
    cfg.width = 960;
    cfg.height = 540;
    cfg.hidden = true;
    cfg.vsync = false;
    cfg.resizable = false;
    cfg.allow_offscreen = true;
    v.win = platform::window::open(cfg);
    if (v.win) v.gfx = platform::make_gl_renderer(*v.win);
    return v;
}

// Looks at every second pixel in both directions and keeps the top four bits of each channel, so
// slight shading does not count as a new colour. For example (200, 100, 50) becomes 12, 6, 3 and
// the key 0xC63. At most 4096 keys exist, which bounds the linear search.
int distinct_colours(const platform::image& img) {
    std::vector<uint32_t> seen;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const uint8_t* p = img.pixel(x, y);
            const uint32_t key = uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4);
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    return static_cast<int>(seen.size());
}

// Without the environment variable the pictures go to the current directory.
std::filesystem::path shot_path(const char* name) {
    const char* dir = std::getenv("VELMORA_SHOT_DIR");
    return std::filesystem::path(dir ? dir : ".") / name;
}

// The fixture is itself the warp_range handed to the map, so the map and the info window work with
// the same range of 2.5.
class Shots : public ::testing::Test, public warp_range {
protected:
    float GetCurShipVarpDist() const override { return 2.5f; }

    // Declared before saves, which is given its address, so it is built first and destroyed last.
    GameSave save;
    recording_saves saves{&save};
};

TEST_F(Shots, StartSystemFromOrbitAndTheStarMap) {
    // Declared ahead of the scene, so the window and renderer outlive the components that hold
    // pointers to the shaders.
    view v = open_view();
    if (!v.win || !v.gfx) GTEST_SKIP() << "no display for a GL window";
    ASSERT_TRUE(v.gfx->load_shaders().empty());
    ASSERT_TRUE(platform::ui::init(*v.win));
    platform::ui::attach(*v.gfx);
    platform::input_state input;

    platform::scene s;
    auto& rs = s.create("render_settings").add<platform::render_settings>();
    rs.sky.gradient_strength = 0.0f;
    rs.sky.star_density = 0.02f;
    platform::object& sun = s.create("sun");
    sun.set_rotation(platform::look_rotation(glm::normalize(platform::vec3(-1.0f, -0.3f, 0.6f))));
    sun.add<platform::sun_light>();

    // Enter the start system.
    auto& gen = s.create("generator").add<gen_planets>();
    // The generator and the map share one data set and one set of shaders, given to each before
    // its GenSystem or Init call.
    gen.data = &shipped_universe().generator;
    gen.shaders = &v.gfx->shaders();
    auto& map = s.create("space_map").add<space_map>();
    map.settings = shipped_universe().map;
    map.data = &shipped_universe().generator;
    map.shaders = &v.gfx->shaders();
    map.input = &input;
    map.Init(saves, *this);
    // Hidden for the first picture, which is to show the planets only.
    map.Show(false);
    const auto entry = ChooseEntrySystem(map.model(), std::nullopt, 0);
    ASSERT_TRUE(entry);
    SpaceSystemInfo info = map.model().systems()[static_cast<size_t>(entry->system)].info;
    save.cur_system_seed = info.seed;
    gen.GenSystem(info, false);
    // Found by seed, as the entry names its planet that way. The pointer leads into the
    // generator's own list, so that list must not change while start is in use.
    const PlanetData* start = nullptr;
    for (const PlanetData& p : gen.planets_in_system)
        if (p.seed == entry->planet_seed) start = &p;
    ASSERT_NE(start, nullptr);

    // From orbit: the start planet ahead, lit from the side, a neighbour beyond.
    platform::object& cam_obj = s.create("main_camera");
    auto& cam = cam_obj.add<platform::camera>();
    cam.clear = platform::camera_clear::sky;
    cam.culling_mask = ~platform::layer_bit(8);
    const platform::vec3 centre = start->planet_obj->position();
    // Scales with the planet to frame any size alike: a surface_heigh of 100 gives an offset of
    // (72, 60, -240), about 258 from the centre.
    const platform::vec3 eye = centre + platform::vec3(0.3f, 0.25f, -1.0f) * (start->surface_heigh * 2.4f);
    cam_obj.set_position_and_rotation(eye, platform::look_rotation(centre - eye));

    // Runs three whole frames and captures after the last, so the picture is not taken from the
    // very first frame. The interface calls must stay between begin_frame and end_frame, and the
    // scene is stepped before it is rendered.
    auto render = [&](const char* name, const std::function<void()>& draw_ui) {
        platform::image shot;
        for (int i = 0; i < 3; ++i) {
            v.win->pump_events();
            input.begin_frame();
            platform::ui::begin_frame(input, 1.0f / 30.0f);
            draw_ui();
            s.step(1.0f / 30.0f);
            platform::ui::end_frame();
            v.gfx->render(s);
            v.win->present();
        }
        EXPECT_TRUE(v.gfx->capture(shot));
        std::string error;
        EXPECT_TRUE(platform::write_png(shot, shot_path(name), &error)) << error;
        return shot;
    };

    const platform::image orbit = render("universe_orbit.png", [] {});
    EXPECT_GT(distinct_colours(orbit), 12);

    // The star map over the current system, with the route to the nearest
    // system drawn and that system's window open.
    cam.set_enabled(false);
    map.Show(true);
    const star_system& here = map.model().systems()[static_cast<size_t>(entry->system)];
    map.Camera()->MoveToSystem(here.position);
    // Both the system and its path are optional, so each is checked before the route and the
    // window use them.
    const auto any = map.FindAnySystem();
    ASSERT_TRUE(any);
    ASSERT_TRUE(any->path);
    map.SetSpacePath(any->path);
    const system_info_view info_view = MakeSystemInfoView(
        here, map.model().systems()[static_cast<size_t>(any->system)], true, GetCurShipVarpDist());
    const platform::image star_map_shot =
        render("universe_star_map.png", [&] { DrawSystemInfoWindow(info_view, system_info_texts{}); });
    // A blank frame would give a single colour; the map passes with fewer colours than the orbit
    // view.
    EXPECT_GT(distinct_colours(star_map_shot), 8);

    platform::ui::shutdown();
}

}  // namespace
