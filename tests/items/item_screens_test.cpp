// The item screens: headless presses through their panel paths, and
// screenshots of each screen under a window (looked at by a person; written
// to the build folder's screenshots/).

#include "items/item_screens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "items_fixture.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "texts/text_tables.h"

namespace {

using RT = RawMaterialType;

// A mid-game save: mixed stacks, installed techs with charge, blueprints.
struct screen_texts {
    // The initialiser runs as a lambda so that each load error becomes a test failure of its own.
    // ADD_FAILURE does not stop the test, so the pointer can still end up null, and each test
    // asserts on it before using it.
    std::unique_ptr<localizator> texts = [] {
        auto start = start_localizator(platform::shipped_data_folder(), {false, "en"});
        for (const auto& e : start.errors) ADD_FAILURE() << e;
        return std::move(start.texts);
    }();
};

// The order of the bases matters. screen_texts comes first, so texts is loaded by the time the
// constructor hands texts.get() to items_world; the other way round, it would read a member not
// yet built. The icons stay null here because each test makes an atlas in its own size.
struct screen_world : screen_texts, items_world {
    std::unique_ptr<item_icon_atlas> icons;

    screen_world() : items_world(texts.get()) {
        save.datas = 40;
        // The last number is the cell, and list order differs from cell order: iron is third in
        // the list but sits in cell 1. Cells 0 to 5 and 7 are taken and cell 6 is left free for
        // the crafting presses, so moving a stack means changing the paths in the tests.
        player->inventory = {raw(RT::beryllium, 20, 0),
                             raw(RT::steel, 14, 3),
                             raw(RT::iron, 37, 1),
                             raw(RT::carbon, 12, 2),
                             raw(RT::copper, 6, 4),
                             raw(RT::hydrogen, 9, 5),
                             tech<PlayerTech>(PlayerTechType::shield, 2, 7)};
        // Two installed techs in cells 0 and 1. The install check below counts on exactly two, and
        // the screenshots open cell 1.
        player->techs = {tech<PlayerTech>(PlayerTechType::atmosphere_protection, 0, 0, true, 100),
                         tech<PlayerTech>(PlayerTechType::moution_module, 0, 1, true, 64)};
        tool->techs = {tech<ToolTech>(ToolTechType::crafter, 0, 0, true)};
        ship->inventory = {raw(RT::silicate, 40, 0)};
        ship->techs = {tech<SpaceshipTech>(SpaceshipTechType::blaster, 1, 0, true, 0),
                       tech<SpaceshipTech>(SpaceshipTechType::jet_engine, 1, 1, true, 25),
                       tech<SpaceshipTech>(SpaceshipTechType::fast_move_engine, 1, 2, true, 100)};
        const item_catalogue& c = shipped_catalogue();
        for (int i = 0; i < 3; ++i) inv.AddBluprint(*c.blueprints_player_tech[std::size_t(i)], false);
        for (int i : {0, 2, 6}) inv.AddBluprint(*c.blueprints_raw_material[std::size_t(i)], false);
        // One ship blueprint is known from the start, so the unlock in the tech tree has to bring
        // the count to 2.
        inv.AddBluprint(*c.blueprints_spaceship_tech[0], false);
    }
};

}  // namespace

TEST(ItemScreens, ButtonsWorkThroughTheirPanelPaths) {
    ASSERT_TRUE(platform::ui::init_headless());
    // Shuts the UI down on each way out, including the early return a failed ASSERT makes.
    struct ui_guard {
        ~ui_guard() { platform::ui::shutdown(); }
    } guard;
    {
        // The inner block ends before the guard's destructor runs, so the screens, the atlas and
        // the world are gone by the time the UI shuts down.
        platform::input_state input;
        screen_world w;
        ASSERT_NE(w.texts, nullptr);
        // The atlas has to exist before the next line, which dereferences icons.
        w.icons = std::make_unique<item_icon_atlas>(shipped_catalogue(), 32);
        item_screens screens(w.inv, w.money, w.sounds, *w.texts, *w.icons);
        screens.OpenInventory();
        // One headless frame with a fixed step of 1/30 second, so the result does not depend on
        // the clock.
        auto frame = [&] {
            input.begin_frame();
            platform::ui::begin_frame(input, 1.0f / 30.0f);
            screens.draw();
            platform::ui::end_frame();
        };
        // Two frames follow each press, so that whatever it opened has been drawn before the next
        // path is looked up.
        auto press = [&](std::string_view path) {
            platform::ui::press(path);
            frame();
            frame();
        };
        // The inventory has to be drawn once before the first press can find its cells.
        frame();
        // Craft a unit of steel into empty cell 6 through the crafting list.
        press("inventory/items/items/list/6");
        // Stops here if the list did not open, since the presses after it would have nothing to
        // act on.
        ASSERT_TRUE(platform::ui::shown("inventory/create_item_list/window/scroll/list/0"));
        press("inventory/create_item_list/window/scroll/list/0");  // steel: 2 iron + 1 carbon
        press("inventory/create_item/window/create");
        EXPECT_EQ(items_world::count_of(*w.player, RT::steel), 15);  // joined the steel stack
        EXPECT_EQ(items_world::count_of(*w.player, RT::iron), 35);

        // Install one shield from the stack of 2, then refuse the second.
        press("inventory/items/items/list/7");
        press("inventory/item_info/window/install");
        // Two techs at the start plus the shield make 3. The other shield stays in cell 7, which
        // is why the same path works again below.
        EXPECT_EQ(w.player->techs.size(), 3u);
        press("inventory/items/items/list/7");
        press("inventory/item_info/window/install");
        EXPECT_EQ(w.alerts.alerts.back(), AlertType::tech_allready_instaled);

        // Move 37-2 = 35 iron: all of it to the ship.
        press("inventory/items/items/list/1");
        press("inventory/item_info/window/move");
        // Sets the amount to the full 35 before the next press sends it, so nothing is left with
        // the player.
        press("inventory/move_item/window/all");
        press("inventory/move_item/window/to_ship");
        EXPECT_EQ(items_world::count_of(*w.ship, RT::iron), 35);
        EXPECT_EQ(items_world::count_of(*w.player, RT::iron), 0);

        screens.OpenTechTree();
        frame();
        press("tech_tree/category/1");
        press("tech_tree/units/1_1");  // jet engine blueprint
        EXPECT_EQ(w.save.blueprints_spaceship_tech.size(), 2u);

        screens.OpenItemsShop(make_terminal_stock());
        frame();
        const int money = w.save.money;
        // One plus raises the amount from 1 to 2, hence twice the iron price below.
        press("shop/items/list/0/plus");
        press("shop/items/list/0/buy");
        EXPECT_EQ(w.save.money,
                  money - 2 * *shipped_catalogue().price({item_kind::raw_material, std::int32_t(RT::iron)}));
        // Catches presses whose path matched nothing, which would otherwise go unnoticed wherever
        // no count depends on them.
        EXPECT_TRUE(platform::ui::take_failed_presses().empty());
    }
}

TEST(ItemScreens, Screenshots) {
    // Without a display, or if the engine cannot start, the test is skipped and not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    platform::engine_config cfg;
    cfg.allow_offscreen = false;
    std::string error;
    auto engine = platform::engine::create(cfg, &error);
    if (!engine) GTEST_SKIP() << error;

    screen_world w;
    ASSERT_NE(w.texts, nullptr);
    w.icons = std::make_unique<item_icon_atlas>(shipped_catalogue(), 64);
    item_screens screens(w.inv, w.money, w.sounds, *w.texts, *w.icons);
    // The callback holds screens by reference, so frames may be stepped only while screens is
    // alive.
    engine->set_ui([&] { screens.draw(); });
    const std::filesystem::path dir = VELMORA_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);

    // Three frames let the screen settle before the request, and one more carries out the capture.
    // The result is read after that frame; an empty optional fails the check just as false does.
    auto shoot = [&](const char* file) {
        for (int i = 0; i < 3; ++i) engine->step_frame();
        engine->gfx().request_screenshot(dir / file);
        engine->step_frame();
        EXPECT_EQ(engine->gfx().screenshot_result(), std::optional<bool>(true)) << file;
    };
    // Same idea as the headless press, but the engine drives the frames.
    auto press = [&](std::string_view path) {
        platform::ui::press(path);
        engine->step_frame();
        engine->step_frame();
    };

    screens.OpenInventory();
    shoot("items_inventory.png");
    press("inventory/items/techs/list/1");
    shoot("items_item_info.png");
    press("inventory/item_info/window/close");
    // Cell 6 is the empty one, so this opens the crafting list and not an item's details.
    press("inventory/items/items/list/6");
    shoot("items_crafting_list.png");
    press("inventory/create_item_list/window/scroll/list/0");
    shoot("items_crafting.png");
    press("inventory/create_item/window/close");
    press("inventory/items/ship");
    shoot("items_ship.png");
    screens.OpenTechTree();
    shoot("items_tech_tree.png");
    press("tech_tree/category/4");
    shoot("items_tech_tree_raw.png");
    const base_block_offer offers[] = {
        {BaseBlockType::metal_floor_1, 5},    {BaseBlockType::metal_wall_1, 5},
        {BaseBlockType::metal_roof_1, 5},     {BaseBlockType::meatal_frame, 10},
        {BaseBlockType::metal_wall_door, 15}, {BaseBlockType::metal_balka, 60}};
    // Two of the six offers are already owned, so the picture shows both states. The save is set
    // before the tree is opened from it.
    w.save.awalable_base_blocks = {BaseBlockType::metal_floor_1, BaseBlockType::metal_roof_1};
    screens.OpenBuildingTree(offers);
    shoot("items_building_tree.png");
    // A fixed seed gives the same shop stock on each run, so pictures can be compared.
    platform::xorshift_random random(5);
    const RT minerals[] = {RT::iron, RT::copper, RT::gold};
    screens.OpenItemsShop(GenInventory(minerals, shipped_catalogue(), random));
    shoot("items_shop.png");
    EXPECT_TRUE(platform::ui::take_failed_presses().empty());
}
