// The first playable road, headless: a new game from the controller, then
// on foot: walk to the nearest mineral, mine it until it breaks, gather a
// gas flower, craft from a blueprint the new game owns, save, load, and find
// the same inventories.

#include <gtest/gtest.h>

#include "game/game_fixture.h"
#include "game/main_gui.h"
#include "items/inventory.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "player_fixture.h"
#include "save/save_file.h"
#include "universe/mineral_objects.h"
#include "universe/resource_objects.h"

using platform::vec3;

namespace {

struct stack_row {
    InventoryType inv;
    int kind, type, count, cell;
    bool operator==(const stack_row&) const = default;
};

std::vector<stack_row> stacks_of(const GameSave& g) {
    std::vector<stack_row> rows;
    for (const auto& d : g.inventorys)
        for (const auto& i : d->inventory) {
            const auto ref = item_ref_of(*i);
            rows.push_back(
                {d->inventory_type, ref ? int(ref->kind) : -1, ref ? ref->type : -1, i->count, i->addres});
        }
    return rows;
}

}  // namespace

TEST(PlayableRoad, NewGameMineGatherCraftSaveLoad) {
    temp_folder folder;
    headless_game g(folder.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    GameSave& save = *mg.GetGameSave();
    inventory& inv = *mg.GetInventoryObj();
    ASSERT_EQ(save.blueprints_raw_materials.size(), 1u);
    const BlueprintRawMaterial& bp = *save.blueprints_raw_materials[0];

    // The on-foot part on a ball of our own, far from the generated system.
    // The game's own character stands still: the keys below are for ours
    // (its beam would mine whatever of the real planet its view rests on).
    mg.session()->controls()->suspended = true;
    platform::scene& s = *g.scene;
    platform::physics_world* world = platform::physics_world::of(s);
    std::unique_ptr<platform::physics_world> own_world;
    if (!world) own_world = std::make_unique<platform::physics_world>(s);
    platform::shader_registry shaders;
    shaders.load_directory(platform::default_shader_dir());
    const vec3 centre(0.0f, 4.0e6f, 0.0f);
    platform::object& ball = s.create("ball");
    ball.set_position(centre);
    ball.add<platform::sphere_collider>(200.0f);
    sphere_ground& ground = ball.add<sphere_ground>();
    ground.radius = 200.0f;
    platform::object& rig = s.create("player_rig");
    auto& mover = rig.add<camera_mover>();
    rig.add<platform::camera>();
    auto& session = s.create("on_foot").add<player_session>();
    session.saves = &mg;
    session.money = &mg;
    session.inv = &inv;
    session.catalogue =
        shipped_game_data::get().catalogue.ok() ? &shipped_game_data::get().catalogue.catalogue : nullptr;
    session.texts = shipped_game_data::get().texts.texts.get();
    session.shaders = &shaders;
    session.input = &g.input;
    session.rig = &mover;
    session.Init();
    character& c = *session.SpawnCharacter(centre + vec3(0, 200, 0), platform::identity_rotation(), &ground);

    // Two minerals of the blueprint's first ingredient; the nearer one is mined.
    const RawMaterialType first = bp.ingredients[0]->material;
    const RawMaterialType second = bp.ingredients[1]->material;
    auto place = [&](platform::object& o, vec3 dir) {
        const vec3 up = platform::normalized(dir);
        o.set_position_and_rotation(centre + up * 200.0f, platform::look_rotation(up));
    };
    mineral& near = make_mineral(ball, first, 5, &inv, session.catalogue, &shaders);
    place(near.owner(), {0.12f, 1.0f, 0.05f});
    near.owner().set_local_scale(vec3(2.0f));
    mineral& far = make_mineral(ball, first, 5, &inv, session.catalogue, &shaders);
    place(far.owner(), {-0.4f, 1.0f, -0.3f});
    recourse_object& flower = make_resource_object(ball, ResourseObjectType::gas_flower, second, 3, &inv, &mg,
                                                   session.catalogue, &shaders);
    g.seconds(0.5f);

    // Walk to the nearest mineral with the W key, turning the view toward it.
    platform::weak<platform::object> target(&near.owner());
    const float d_near = glm::length(near.owner().position() - c.owner().position());
    ASSERT_LT(d_near, glm::length(far.owner().position() - c.owner().position()));
    g.input.inject_key("W", true);
    for (int i = 0; i < 30 * 20; ++i) {
        const vec3 to = near.owner().position() - c.owner().position();
        if (glm::length(to) < 5.0f) break;
        const platform::object& yaw = *c.owner().find("camera_yaw");
        const vec3 local = yaw.inverse_transform_direction(to);
        c.Look(std::atan2(local.x, local.z) * platform::k_rad_to_deg * 0.5f, 0.0f);
        g.frame();
    }
    g.input.inject_key("W", false);
    g.seconds(0.5f);
    ASSERT_LT(glm::length(near.owner().position() - c.owner().position()), 6.0f);

    // Aim at it and hold fire until it breaks.
    const vec3 aim = near.owner().position() + platform::normalized(near.owner().position() - centre) * 1.0f;
    for (int i = 0; i < 3; ++i) {
        const vec3 local = c.owner().find("camera_yaw")->inverse_transform_direction(aim - rig.position());
        c.Look(std::atan2(local.x, local.z) * platform::k_rad_to_deg,
               -std::atan2(local.y, std::hypot(local.x, local.z)) * platform::k_rad_to_deg - c.pitch());
        g.frame();
    }
    const int first_before = inv.FindRawMaterialCount(first, 0, false);
    g.input.inject_key("F", true);
    for (int i = 0; i < 30 * 10 && target; ++i) g.frame();
    g.input.inject_key("F", false);
    g.frame();
    ASSERT_FALSE(target) << "the mineral did not break";
    EXPECT_EQ(inv.FindRawMaterialCount(first, 0, false), first_before + 5);
    EXPECT_FALSE(session.hud.follower_shown);
    EXPECT_FALSE(c.cur_tool->is_shoot);  // the task-free state: nothing aimed, nothing held
    EXPECT_FALSE(c.cur_tool->temp_desructable.get());

    // Gather the flower: walk up to it and press E.
    place(flower.owner(), c.owner().position() - centre + c.owner().find("camera_yaw")->forward() * 2.5f);
    c.Look(0.0f, 25.0f - c.pitch());
    g.frame();
    g.frame();
    ASSERT_TRUE(session.hud.interact_shown);
    g.input.inject_key("E", true);
    g.frame();
    g.input.inject_key("E", false);
    g.frame();
    EXPECT_GE(inv.FindRawMaterialCount(second, 0, false), 3);

    // Craft one unit from the new game's raw-material blueprint.
    InventoryData& player = *inv.GetInventory(InventoryType::player);
    inv.OpenEmptyInventoryCell(FindEmptyCell(player.inventory, player.max_inventory_cells), CellType::item,
                               InventoryType::player);
    ASSERT_TRUE(inv.CreateItemButton(player, bp));
    EXPECT_EQ(inv.FindRawMaterialCount(bp.target_item, 0, false), 1);

    // Save and load: the same stacks in the same cells.
    g.seconds(3.5f);  // past the save cooldown of the start
    mg.SaveGameData();
    ASSERT_TRUE(mg.last_save);
    ASSERT_EQ(mg.last_save->outcome, save::save_outcome::written);
    save::load_result loaded = save::save_file(folder.path()).LoadGameData();
    ASSERT_EQ(loaded.status, save::load_status::loaded) << loaded.error;
    EXPECT_EQ(stacks_of(*loaded.game), stacks_of(save));
    EXPECT_FLOAT_EQ(loaded.game->player_health, save.player_health);
}
