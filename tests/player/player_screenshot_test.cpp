// A screenshot on the ground of a generated planet, for a person to look
// at ($VELMORA_SHOT_DIR/player_ground.png): the astronaut with the HUD, a
// mineral in the beam with its health follower, and the item banner of the
// mineral mined just before; then a plant harvested the same way
// (plant_harvest.png) and the low-health overlay (low_health.png).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fakes/recording_saves.h"
#include "fakes/ship_at_hand.h"
#include "hud/natification_service.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "platform/data_folder.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "player/player_session.h"
#include "shot_window.h"
#include "terrain/planet_body.h"
#include "terrain/terrain_presets.h"
#include "texts/text_tables.h"
#include "universe/mineral_objects.h"

using platform::vec3;

namespace {

// Item banners go to the notification service, as the controller does it.
class banner_alerts final : public alert_service {
public:
    // Null until the scene exists. The inventory needs its alert service at construction, before
    // the notification component can be made, so the pointer is filled in later and anything
    // raised before that is dropped.
    natification_service* natif = nullptr;
    void SetAlert(AlertType a) override {
        if (natif) natif->ShowAlert(a);
    }
    void SetAddItemNatif(const item_natif& n) override {
        if (natif) natif->AddItemToInventoryNatif(AddItemNatifData(n.name, n.count, n.item));
    }
    void SetAddBlueprintNatif(const blueprint_natif&) override {}
};

// The three pictures are stages of one run on one scene, and each stage starts from the state the
// previous one left: position, aim and placed minerals carry over. Moving or removing a stage
// changes the pictures after it.
TEST(PlayerScreenshot, OnTheGroundWithHudBeamAndBanner) {
    std::string error;
    auto shots = test_shots::open_shot_window("velmora player shot", 1280, 720, error);
    // A machine without a display skips the test, while a window whose renderer could not be made
    // is a failure.
    if (!shots.window) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(shots.renderer) << error;
    platform::window* w = shots.window.get();
    platform::renderer* r = shots.renderer.get();
    ASSERT_TRUE(platform::ui::init(*w));
    // Shuts the UI down on every way out, including the early return of a failed ASSERT. Being
    // declared after the window and renderer it is destroyed before them, and the scene, declared
    // later still, goes before it.
    struct ui_guard {
        ~ui_guard() { platform::ui::shutdown(); }
    } guard;
    platform::ui::attach(*r);

    const auto texts = start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    const catalogue_load_result cat = load_catalogue(shipped_catalogue_path());
    const terrain_presets presets = load_terrain_presets(terrain_presets_file());
    GameSave save;
    auto tools = std::make_shared<InventoryData>();
    tools->inventory_type = InventoryType::tool;
    auto crafter = std::make_shared<ToolTech>();
    crafter->shoot_lengh = 100.0f;
    crafter->damage = 4;
    crafter->instaled = true;
    tools->techs.push_back(crafter);
    auto player = std::make_shared<InventoryData>();
    player->inventory_type = InventoryType::player;
    auto prot = std::make_shared<PlayerTech>();
    prot->tech_type = PlayerTechType::atmosphere_protection;
    prot->energy = 80.0f;
    prot->instaled = true;
    player->techs.push_back(prot);
    save.inventorys = {tools, player};
    save.player_health = 85.0f;
    banner_alerts banners;
    ship_at_hand no_ship;
    inventory inv(save, cat.catalogue, banners, no_ship, texts.texts.get());
    recording_saves saves(&save);
    platform::input_state input;

    // The scene is declared after the save, inventory, recording saves and input, so it is
    // destroyed first. Its components hold plain pointers to those objects and own none of them.
    platform::scene s;
    platform::physics_world physics(s);
    platform::object& sun = s.create("sun");
    auto& light = sun.add<platform::sun_light>();
    light.ambient = vec3(0.25f, 0.26f, 0.3f);
    sun.set_rotation(platform::look_rotation(platform::normalized(vec3(-0.3f, -0.8f, 0.4f))));
    s.create("settings").add<platform::render_settings>();
    platform::object& rig = s.create("camera_rig");
    auto& cam = rig.add<platform::camera>();
    cam.fov = 60.0f;
    auto& mover = rig.add<camera_mover>();
    natification_service& natif = s.create("natifications").add<natification_service>();
    natif.texts = texts.texts.get();
    natif.catalogue = &cat.catalogue;
    banners.natif = &natif;

    PlanetData record;
    record.planet_name = "Shot";
    record.seed = 20240611;
    record.size = 100000.0f;
    record.has_water = true;
    record.atmosphere_type = AtmosphereType::toxic;
    record.atmosphere_effects = {{AtmosphereType::toxic, 0.6f, 0.9f, 1.5f}};
    // Together with the fixed seed in the record, this starts the random draws from the same state
    // in each run, so pictures of two runs can be compared.
    platform::global_random().set_seed(1);
    // Shape and look are requested for a normal atmosphere although the record says toxic; the
    // toxic part reaches the planet through the record alone.
    planet& body = create_planet_body(s, record, *presets.shape_for("shape_hills", AtmosphereType::normal, 1),
                                      shipped_look_for(AtmosphereType::normal), r->shaders());
    apply_planet_bodies(&body);
    // Plants harvested as the controller has them.
    body.hooks.dress_plant = [&inv](platform::object& plant, const plant_template& kind, int count) {
        // Gives the plant a mineral component, so the beam can wear it down as it does a mineral.
        // The hook is set before the first frame because the plant stage below passes over plants
        // without this component.
        auto& m = plant.add<mineral>();
        m.raw_material = kind.raw_material;
        m.can_scan = false;
        m.Init(&inv, count);
    };
    body.target = &rig;
    body.max_minerals_around = 0;
    auto& ground = body.owner().add<terrain_ground>();
    auto& session = s.create("session").add<player_session>();
    session.saves = &saves;
    session.inv = &inv;
    session.texts = texts.texts.get();
    session.catalogue = &cat.catalogue;
    session.shaders = &r->shaders();
    session.input = &input;
    session.rig = &mover;
    // The pointers are filled in first, then Init runs, and only then is a character spawned.
    session.Init();

    vec3 dir = platform::normalized(vec3(0.62f, 0.5f, -0.6f));
    // Looks for dry land: the direction shifts by about 0.037 on a unit vector, some two degrees
    // at most, until the ground point no longer counts as underwater with the 2.0 margin. After 60
    // steps the last direction is used whatever it is.
    for (int i = 0; i < 60 && body.IsUnderwaterPoint(body.center() + body.GetPosOnSphere(dir), 2.0f); ++i)
        dir = platform::normalized(dir + vec3(0.03f, 0.01f, 0.02f));
    // GetPosOnSphere gives an offset from the planet's centre, hence the added center(). The
    // character starts half a unit above the ground, turned so that its up axis points away from
    // the centre.
    character& c = *session.SpawnCharacter(body.center() + body.GetPosOnSphere(dir) + dir * 0.5f,
                                           platform::from_to_rotation(platform::k_up, dir), &ground);

    // One frame of 1/30 s. The HUD and banners are drawn between the UI's begin and end calls and
    // after the step, so they show the new state; rendering comes last. With draw false the world
    // and UI advance but nothing is rendered, so a capture needs a frame(true) before it.
    auto frame = [&](bool draw) {
        input.begin_frame();
        platform::ui::begin_frame(input, 1.0f / 30.0f);
        s.step(1.0f / 30.0f);
        session.Draw(&cam);
        natif.Draw("natifications");
        platform::ui::end_frame();
        if (draw) {
            r->render(s);
            w->present();
        }
    };
    // 420 frames are 14 simulated seconds.
    for (int i = 0; i < 420; ++i) frame(false);  // pieces and colliders around the player

    // The point ahead and to the side is taken in the view's directions, so it may lie above or
    // below the terrain. Only its direction from the centre is kept, GetPosOnSphere supplies the
    // height, and 0.2 is taken off to sink the base into the ground.
    auto place_ahead = [&](float ahead, float side, RawMaterialType t) -> mineral& {
        const platform::object& yaw = *c.owner().find("camera_yaw");
        const vec3 p = c.owner().position() + yaw.forward() * ahead + yaw.right() * side;
        const vec3 up = platform::normalized(p - body.center());
        mineral& m = make_mineral(body.owner(), t, 6, &inv, &cat.catalogue, &r->shaders());
        m.owner().set_position_and_rotation(body.center() + body.GetPosOnSphere(up) - up * 0.2f,
                                            platform::look_rotation(up));
        m.owner().set_local_scale(vec3(1.6f));
        return m;
    };
    // Each pass measures the remaining error from the camera's present place, turns by it and runs
    // a frame. Turning moves the camera, which changes the angle again, so one pass would leave
    // the aim slightly off.
    auto aim_at = [&](const vec3& at) {
        for (int i = 0; i < 4; ++i) {
            const vec3 local = c.owner().find("camera_yaw")->inverse_transform_direction(at - rig.position());
            c.Look(std::atan2(local.x, local.z) * platform::k_rad_to_deg,
                   -std::atan2(local.y, std::hypot(local.x, local.z)) * platform::k_rad_to_deg - c.pitch());
            frame(false);
        }
    };
    // A mineral's +Z points out of the ground.
    auto aim = [&](const mineral& m) { aim_at(m.owner().position() + m.owner().forward() * 0.8f); };
    mineral& first = place_ahead(5.0f, 0.0f, RawMaterialType::copper);
    // Mining destroys the object, which leaves the reference `first` dangling; the weak pointer
    // shows when that has happened.
    platform::weak<platform::object> first_obj(&first.owner());
    aim(first);
    session.PlayerShoot();
    // Stops as soon as the mineral is gone, or after 150 frames, 5 simulated seconds, in which
    // case the assertion below fails.
    for (int i = 0; i < 150 && first_obj; ++i) frame(false);
    session.PlayerShootEnd();
    ASSERT_FALSE(first_obj);
    mineral& second = place_ahead(6.0f, -1.5f, RawMaterialType::gold);
    aim(second);
    c.Look(-25.0f, 0.0f);
    aim(second);
    session.PlayerShoot();
    // 24 frames are 0.8 s of beam, meant to damage the mineral but leave it standing: `second` is
    // a plain reference and its health is read right after. The frames are drawn so that the
    // capture has the beam in it.
    for (int i = 0; i < 24; ++i) frame(true);
    EXPECT_LT(second.health.cur_heath, 100);
    EXPECT_TRUE(session.hud.follower_shown);

    platform::image shot;
    ASSERT_TRUE(r->capture(shot));
    const char* d = std::getenv("VELMORA_SHOT_DIR");
    // Without the variable the picture goes to the working directory.
    const auto path = (d ? std::filesystem::path(d) : std::filesystem::current_path()) / "player_ground.png";
    ASSERT_TRUE(platform::write_png(shot, path, &error)) << error;
    std::printf("screenshot %s\n", path.c_str());

    // A plant in the beam: the nearest one, worn down with its name shown.
    session.PlayerShootEnd();
    for (int i = 0; i < 30; ++i) frame(false);
    const platform::object* tree = nullptr;
    // Slots may be empty, hidden or without a mineral component, and those are passed over. The
    // first usable plant is taken as it is, then replaced by any nearer one.
    for (const PlanetPlantsDraw& slot : body.plants) {
        const platform::object* o = slot.obj.get();
        if (!o || !o->active_self() || !o->get<mineral>()) continue;
        if (!tree || glm::distance(o->position(), c.owner().position()) <
                         glm::distance(tree->position(), c.owner().position()))
            tree = o;
    }
    ASSERT_NE(tree, nullptr);
    const vec3 tree_up = platform::normalized(tree->position() - body.center());
    // The cross product is at right angles to the plant's up direction, so it runs along the
    // ground. It would vanish only if up were parallel to k_forward.
    const vec3 away = platform::normalized(glm::cross(tree_up, platform::k_forward));
    const vec3 stand = platform::normalized(tree->position() + away * 11.0f - body.center());
    // Puts the character 11 units from the plant along that tangent, brought back to terrain
    // height.
    c.owner().set_position(body.center() + body.GetPosOnSphere(stand) + stand * 0.5f);
    // The character was moved through its transform and not by the simulation, so physics has to
    // take over the new position before the next step.
    physics.sync_transforms();
    for (int i = 0; i < 30; ++i) frame(false);
    // Weak because 40 frames of beam may finish the plant, and the expectation below must not read
    // a destroyed component.
    platform::weak<mineral> crop(tree->get<mineral>());
    aim_at(tree->position() + tree_up * 1.0f);  // the stem
    c.Look(-35.0f, 0.0f);                       // the camera off the shoulder, the plant beside the astronaut
    aim_at(tree->position() + tree_up * 1.0f);
    session.PlayerShoot();
    for (int i = 0; i < 40; ++i) frame(true);
    EXPECT_TRUE(!crop || crop->health.cur_heath < 100);  // worn down, or already harvested
    platform::image plant_shot;
    ASSERT_TRUE(r->capture(plant_shot));
    const auto plant_path =
        (d ? std::filesystem::path(d) : std::filesystem::current_path()) / "plant_harvest.png";
    ASSERT_TRUE(platform::write_png(plant_shot, plant_path, &error)) << error;
    std::printf("screenshot %s\n", plant_path.c_str());

    // Health critical: the damage screen's overlay at full strength.
    session.PlayerShootEnd();
    // The overlay is switched on directly; the health in the save is not lowered for it.
    session.PlayerLowHealth(true);
    for (int i = 0; i < 4; ++i) frame(true);
    platform::image low_shot;
    ASSERT_TRUE(r->capture(low_shot));
    const auto low_path = (d ? std::filesystem::path(d) : std::filesystem::current_path()) / "low_health.png";
    ASSERT_TRUE(platform::write_png(low_shot, low_path, &error)) << error;
    std::printf("screenshot %s\n", low_path.c_str());
}

}  // namespace
