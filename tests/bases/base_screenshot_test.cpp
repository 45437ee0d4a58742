// Screenshots of a small base by day for a person to look at
// ($VELMORA_SHOT_DIR/base_day_1280x720.png and base_day_540x960.png): four
// floors, walls with a door and windows, roofs with a skylight, a beam, a
// frame and a ramp, placed through the editor at each other's anchors on
// the levelled-enough ground of a generated planet, with the terminal.

#include <gtest/gtest.h>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "bases/base_parts.h"
#include "fakes/recording_alerts.h"
#include "fakes/recording_saves.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/window.h"
#include "shot_window.h"
#include "terrain/planet_body.h"
#include "terrain/planet_lod.h"
#include "terrain/planet_look.h"
#include "terrain/terrain_presets.h"

using platform::vec3;

namespace {

// The world pose of the anchor of `block` at its local `pos`.
bool anchor_pose(const platform::object& block, const vec3& pos, vec3& at, platform::quat& rot) {
    // Matches by the local position of the object that carries the anchor, within 1 mm, because
    // stored floats rarely compare equal. On success both outputs are world space, so they already
    // include the block's own rotation. On false, at and rot keep their old values and must not be
    // used.
    for (anhor_point* a : anchors_under(block)) {
        if (glm::distance(a->owner().local_position(), pos) > 1e-3f) continue;
        at = a->owner().position();
        rot = a->owner().rotation();
        return true;
    }
    return false;
}

// Builds the whole world, base and picture for one window size. Nothing is kept between calls, so
// each picture comes from a fresh scene and save.
void shoot_base(int width, int height) {
    std::string error;
    auto shots = test_shots::open_shot_window("velmora base shot", width, height, error);
    // A machine without a display skips the test, while a window without a renderer fails it.
    if (!shots.window) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(shots.renderer) << error;
    platform::renderer& r = *shots.renderer;

    const catalogue_load_result cat = load_catalogue(shipped_catalogue_path());
    const base_block_load_result blocks = load_base_blocks(shipped_base_blocks_path());
    ASSERT_TRUE(blocks.ok());
    GameSave save;
    save.user_id = "me";
    auto player = std::make_shared<InventoryData>();
    player->inventory_type = InventoryType::player;
    auto steel = std::make_shared<Raw_material>();
    steel->raw_material_type = RawMaterialType::steel;
    steel->count = 200;
    steel->addres = 0;
    // Copies the steel stack, count of 200 included, so only the type and the slot need changing.
    auto beryllium = std::make_shared<Raw_material>(*steel);
    beryllium->raw_material_type = RawMaterialType::beryllium;
    beryllium->addres = 1;
    player->inventory = {steel, beryllium};
    save.inventorys = {player};
    // The save, the inventory and the editor all work on this one save object, so what the editor
    // builds can be counted in it at the end.
    recording_saves saves(&save);
    recording_alerts alerts;
    ship_at_hand no_ship;
    inventory inv(save, cat.catalogue, alerts, no_ship);

    platform::scene s;
    platform::physics_world physics(s);
    platform::object& sun = s.create("sun");
    auto& light = sun.add<platform::sun_light>();
    light.ambient = vec3(0.3f, 0.31f, 0.34f);
    sun.set_rotation(platform::look_rotation(platform::normalized(vec3(-0.45f, -0.75f, 0.5f))));
    s.create("settings").add<platform::render_settings>();
    platform::object& cam_obj = s.create("camera_rig");
    cam_obj.add<platform::camera>().fov = 60.0f;
    PlanetData record;
    record.planet_name = "Shot";
    record.seed = 20240611;
    record.size = 100000.0f;
    record.atmosphere_type = AtmosphereType::normal;
    const terrain_presets presets = load_terrain_presets(terrain_presets_file());
    // Seeded before the planet is created, so that whatever draws from the global generator gives
    // the same picture on each run.
    platform::global_random().set_seed(1);
    planet& body = create_planet_body(s, record, *presets.shape_for("shape_hills", AtmosphereType::normal, 1),
                                      shipped_look_for(AtmosphereType::normal), r.shaders());
    apply_planet_bodies(&body);
    body.target = &cam_obj;
    body.lod->target = &cam_obj;
    body.max_minerals_around = 0;

    // A gentle spot: step along until the ground is nearly level.
    vec3 dir = platform::normalized(vec3(0.62f, 0.5f, -0.6f));
    // The cross product needs dir to be away from the pole; with dir parallel to up it would be
    // zero and could not be normalized.
    const vec3 east = platform::normalized(glm::cross(platform::k_up, dir));
    const auto ground = [&](const vec3& d) {
        // GetPosOnSphere gives an offset from the planet's centre, so the centre is added to get a
        // world position.
        return body.center() + body.GetPosOnSphere(platform::normalized(d));
    };
    // A dot product of 0.995 allows a slope of about 5.7 degrees. Each step moves roughly 7 m
    // east, so 200 steps search about 1.4 km. If none fits, the last direction is used without
    // failing.
    for (int k = 0; k < 200; ++k) {
        const vec3 g = ground(dir);
        if (glm::dot(body.CalcNormal(g, dir), dir) >= 0.995f && !body.IsUnderwaterPoint(g, 0.0f)) break;
        dir = platform::normalized(dir + east * (7.0f / body.planet_data.surface_heigh));
    }
    const vec3 spot = ground(dir);
    // The search moved dir only within the plane of its start and east, so this vector still lies
    // level on the ground at the new spot.
    const vec3 north = platform::normalized(glm::cross(dir, east));
    platform::object& standing = s.create("character");
    standing.set_position_and_rotation(spot + dir * 0.5f, platform::look_rotation(north, dir));
    cam_obj.set_position_and_rotation(spot + dir * 2.0f - north * 10.0f, platform::look_rotation(north, dir));
    // 420 steps of 1/30 s make 14 simulated seconds, run before the editor starts so that there is
    // ground to build on.
    for (int i = 0; i < 420; ++i)
        s.step(1.0f / 30.0f);  // the ground and its colliders build around the camera

    auto& editor = s.create("base_building").add<base_building>();
    editor.data = &blocks.data;
    editor.saves = &saves;
    editor.alerts = &alerts;
    editor.inv = &inv;
    editor.shaders = &r.shaders();
    // Fixed ids keep runs repeatable, but two requests for the same length get the same id.
    editor.generate_id = [](int n) { return std::string(static_cast<std::size_t>(n), 'b'); };
    editor.Init(&cam_obj);
    // Works on a copy of the planet's record, tied to the live planet object so that the editor
    // can find the body to build on.
    PlanetData p = body.planet_data;
    p.planet_obj = &body.owner();
    editor.LoadSystemBases(save.bases, 0, {p});
    editor.character = &standing;
    editor.StartBuilding(&cam_obj);
    editor.CreateNewBaseButton();
    // Asserted first, because the current base is dereferenced right after it.
    ASSERT_TRUE(editor.CreateNewBase());
    base_object& base = *editor.GetCurBase();
    platform::object& root = *base.GetBlocksRoot();

    // Drives the editor as a player would, except that the preview pose is set by hand between
    // choosing the blueprint and pressing the button. The last child is taken as the new block,
    // which relies on new blocks being appended; the count at the end checks that each placement
    // went through.
    const auto place = [&](BaseBlockType t, const vec3& at, const platform::quat& rot) -> platform::object* {
        editor.ChoseBlueprint(t);
        editor.preview_pos = at;
        editor.preview_rot = rot;
        editor.ShootButtonPress(true);
        editor.ShootButtonPress(false);
        editor.CloseBlockBuilding();
        return root.children().empty() ? nullptr : root.children().back();
    };
    // Returns null for a null block or when no anchor sits at that local position, so one failed
    // floor carries through to the blocks that build on it.
    const auto on = [&](BaseBlockType t, const platform::object* block,
                        const vec3& local) -> platform::object* {
        vec3 at;
        platform::quat rot;
        if (!block || !anchor_pose(*block, local, at, rot)) return nullptr;
        return place(t, at, rot);
    };
    // Floors A (front left), B (front right), C (back left), D (back right),
    // 5 m past the terminal and sunk a little into the ground.
    const platform::quat level = base.owner().rotation();
    const vec3 up = base.owner().up();
    // Floors are 4 m wide, so centre (-2, 7) in the base's frame puts the front edge at z = 5. B
    // then lands at (2, 7), C at (-2, 11) and D at (2, 11).
    platform::object* a =
        place(BaseBlockType::metal_floor_1,
              base.owner().position() + level * vec3(-2.0f, 0.0f, 7.0f) + up * 0.05f, level);
    platform::object* b = on(BaseBlockType::metal_floor_1, a, {4, 0, 0});
    platform::object* c = on(BaseBlockType::metal_floor_1, a, {0, 0, 4});
    platform::object* d = on(BaseBlockType::metal_floor_1, b, {0, 0, 4});
    ASSERT_TRUE(a && b && c && d);
    // Walls stand on the outer edges, 2 m from a floor's centre, with their own centre 1.5 m up.
    // Each floor gets two, and the inner edges stay open to form one room.
    platform::object* door = on(BaseBlockType::metal_wall_door, a, {0, 1.5f, -2});
    platform::object* front_b = on(BaseBlockType::metal_wall_window, b, {0, 1.5f, -2});
    on(BaseBlockType::metal_wall_window, a, {-2, 1.5f, 0});
    on(BaseBlockType::metal_wall_1, c, {-2, 1.5f, 0});
    platform::object* back_c = on(BaseBlockType::metal_wall_1, c, {0, 1.5f, 2});
    platform::object* back_d = on(BaseBlockType::metal_wall_window, d, {0, 1.5f, 2});
    on(BaseBlockType::metal_wall_1, b, {2, 1.5f, 0});
    on(BaseBlockType::metal_wall_1, d, {2, 1.5f, 0});
    // Each roof closes the walls of its floor, from a wall's roof anchor.
    on(BaseBlockType::metal_roof_1, door, {0, 1.5f, -2});
    // The same local offset serves front and back walls, since the wall's rotation turns it into
    // the right world pose.
    on(BaseBlockType::metal_roof_window, front_b, {0, 1.5f, -2});
    on(BaseBlockType::metal_roof_1, back_c, {0, 1.5f, -2});
    on(BaseBlockType::metal_roof_1, back_d, {0, 1.5f, -2});
    // The two front outer corners of the house.
    on(BaseBlockType::metal_balka, a, {-2, 1.5f, -2});
    on(BaseBlockType::metal_balka, b, {2, 1.5f, -2});
    on(BaseBlockType::metal_loader, b, {4, 0, 0});
    on(BaseBlockType::meatal_frame, c, {-4, 0, 0});
    // Four floors, eight walls, four roofs, two beams, the loader and the frame make 20. Results
    // ignored above are covered here, as a refused block leaves the count short.
    EXPECT_EQ(save.bases.front()->blocks.size(), 20u) << (alerts.alerts.empty() ? "" : "an alert was raised");

    // From the front left, a little above head height.
    const vec3 centre = a->transform_point({2.0f, 1.5f, 2.0f});
    // The centre is the corner shared by the four floors, half a wall up. The eye stands 8 m left
    // and 11 m in front of it, 3 m above the floor.
    const vec3 eye = centre + level * vec3(-8.0f, 0.0f, -11.0f) + up * 1.5f;
    cam_obj.set_position_and_rotation(eye, platform::look_rotation(platform::normalized(centre - eye), up));
    // Four more seconds let the ground detail, which follows the camera, settle at its new place.
    for (int i = 0; i < 120; ++i) s.step(1.0f / 30.0f);
    editor.CloseAll();  // no anchor markers in the picture
    for (int i = 0; i < 3; ++i) {
        r.render(s);
        shots.window->present();
    }
    // This last frame is drawn but not presented, so the capture directly follows its render.
    r.render(s);
    platform::image shot;
    ASSERT_TRUE(r.capture(shot));
    const auto path = test_shots::shot_dir() / platform::cat("base_day_", width, "x", height, ".png");
    ASSERT_TRUE(platform::write_png(shot, path, &error)) << error;
    std::printf("screenshot %s: lit share %.2f\n", path.c_str(), test_shots::lit_share(shot));
    // Catches a mostly dark picture. The file is written first, so a failing one can still be
    // looked at.
    EXPECT_GT(test_shots::lit_share(shot), 0.3);
}

TEST(BaseScreenshot, SmallBaseByDayLandscape) {
    shoot_base(1280, 720);
}

TEST(BaseScreenshot, SmallBaseByDayPortrait) {
    shoot_base(540, 960);
}

}  // namespace
