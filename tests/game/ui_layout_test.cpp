// Every screen of the game, laid out headless at a phone held upright and a
// desktop window, in English and in Russian, checked from the UI's own
// layout: no label wider than its box, no HUD widget under a modal panel,
// banners only in their band and no panel in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "game_fixture.h"
#include "hud/natification_service.h"
#include "hud/settings.h"
#include "items/item_screens.h"
#include "platform/log.h"
#include "player/character.h"
#include "ship_editor/ship_build_terminal.h"
#include "universe/space_map.h"

namespace {

namespace ui = platform::ui;

struct screen_case {
    const char* name;
    std::function<void(headless_game&)> open;
    std::function<void(headless_game&)> close;
};

bool overlaps(const ui::layout_box& a, const ui::layout_box& b) {
    const platform::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    return hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f;
}

bool is_backdrop(const ui::layout_box& b) {
    return b.name.ends_with("backdrop");
}

// Everything wrong with the last frame's layout, one line each.
std::string layout_faults(glm::ivec2 screen) {
    const ui::layout_report& r = ui::last_layout();
    std::ostringstream out;
    for (const ui::text_overflow& o : r.overflows)
        out << "  '" << o.where << "': '" << o.text << "' is " << o.text_width << " px in a " << o.box_width
            << " px box\n";
    const float band = ui::band_height();
    ui::layout_box band_box{"band", ui::layer::band, {0.0f, 0.0f}, {float(screen.x), band}};
    for (const ui::layout_box& b : r.boxes) {
        if (b.max.x - b.min.x < 1.0f || b.max.y - b.min.y < 1.0f) continue;
        if (b.min.x < -1.0f || b.min.y < -1.0f || b.max.x > screen.x + 1.0f || b.max.y > screen.y + 1.0f)
            out << "  '" << b.name << "' leaves the screen\n";
        if (b.in == ui::layer::band) {
            if (b.max.y > band + 1.0f) out << "  banner '" << b.name << "' reaches below the band\n";
            continue;
        }
        if (!is_backdrop(b) && overlaps(b, band_box)) out << "  '" << b.name << "' lies in the banner band\n";
        if (b.in != ui::layer::hud) continue;
        for (const ui::layout_box& m : r.boxes) {
            if (m.in == ui::layer::modal && !is_backdrop(m) && overlaps(b, m))
                out << "  HUD '" << b.name << "' lies over the modal '" << m.name << "'\n";
            // Two HUD widgets of different owners never share a spot.
            if (m.in == ui::layer::hud && &m < &b && m.name != b.name && overlaps(b, m))
                out << "  HUD '" << b.name << "' overlaps HUD '" << m.name << "'\n";
        }
    }
    return out.str();
}

class UiLayout : public ::testing::TestWithParam<std::tuple<glm::ivec2, const char*>> {
protected:
    void SetUp() override {
        const auto [size, lang] = GetParam();
        screen = size;
        ui::config cfg;
        cfg.screen = screen;
        ASSERT_TRUE(ui::init_headless(cfg));
        texts = start_localizator(platform::shipped_data_folder(), language_setting{false, lang});
        ASSERT_TRUE(texts.errors.empty());
    }
    void TearDown() override { ui::shutdown(); }

    glm::ivec2 screen{};
    localizator_start texts;
    temp_folder dir;
};

TEST_P(UiLayout, EveryScreenFitsAndKeepsItsLayer) {
    headless_game g(dir.path(), false, texts.texts.get());
    g.with_ui = true;
    g.input.set_screen_size(screen.x, screen.y);
    auto settle = [&](const char* what) {
        for (int i = 0; i < 4; ++i) g.frame();
        const std::string faults = layout_faults(screen);
        EXPECT_TRUE(faults.empty()) << what << ":\n" << faults;
    };
    auto press = [&](const char* path) {
        ui::press(path);
        g.frame();
        g.frame();
    };
    main_gui& mg = *g.mg;
    // A shipyard terminal beside the player, as a station's deck has one.
    ship_build_terminal* terminal = nullptr;
    const auto yard = [&](headless_game& h) -> ship_build_terminal& {
        if (!terminal) {
            platform::object& spot = h.mg->owner_scene().create("yard");
            spot.set_position(h.mg->GetCurPlayer()->owner().position());
            terminal = &CreateShipBuildTerminal(h.mg->owner_scene(), spot, platform::vec3(0.0f),
                                                platform::identity_rotation(), {0.0f, 0.0f, 12.0f}, nullptr);
        }
        return *terminal;
    };

    settle("privacy policy");
    press("start/privacy/accept");
    settle("start screen");
    mg.StartGame();
    g.frame();
    g.frame();
    settle("loading");
    for (int i = 0; i < 30 * 10 && !mg.world_built; ++i) g.frame();
    ASSERT_TRUE(mg.world_built);
    g.seconds(1.0f);
    settle("on foot");
    EXPECT_TRUE(std::ranges::any_of(ui::last_layout().boxes, [](const ui::layout_box& b) {
        return b.name == "player_controls";
    })) << "the touch buttons note their boxes";

    const screen_case screens[] = {
        {"settings", [](headless_game& h) { h.mg->OpenSettings(); },
         [](headless_game& h) { h.mg->CloseSettings(); }},
        {"inventory", [](headless_game& h) { h.mg->OpenInventory(); },
         [](headless_game& h) { h.mg->CloseInventory(); }},
        {"item info",
         [&](headless_game& h) {
             h.mg->OpenInventory();
             press("inventory/items/items/list/0");
         },
         [](headless_game& h) { h.mg->CloseInventory(); }},
        {"crafting list", [](headless_game& h) { h.mg->OpenCraftingList(); },
         [](headless_game& h) { h.mg->CloseInventory(); }},
        {"crafting",
         [&](headless_game& h) {
             h.mg->OpenCraftingList();
             press("inventory/create_item_list/window/scroll/list/0");
         },
         [](headless_game& h) { h.mg->CloseInventory(); }},
        {"star map", [](headless_game& h) { h.mg->OpenSpaceMap(); },
         [](headless_game& h) { h.mg->CloseSpaceMap(); }},
        {"system window",
         [](headless_game& h) {
             h.mg->OpenSpaceMap();
             space_map* map = h.mg->star_map_view();
             const int cur = map->model().IndexOfSeed(h.mg->game_save->cur_system_seed);
             for (int i = 0; i < static_cast<int>(map->model().systems().size()); ++i) {
                 if (space_system* ss = map->SystemObject(i); ss && i != cur) {
                     h.mg->OpenSystemInfo(*ss);
                     break;
                 }
             }
         },
         [](headless_game& h) { h.mg->CloseSpaceMap(); }},
        {"banners over the inventory",
         [](headless_game& h) {
             h.mg->OpenInventory();
             h.mg->natifications()->ShowAlert(AlertType::ship_not_awalable);
             h.mg->natifications()->AddItemToInventoryNatif({"Beryllium", "20", std::nullopt});
             h.mg->ShowPlaceInfo(PlaceInfoType::planet, "Kepler-22b", AtmosphereType::toxic, "p");
         },
         [](headless_game& h) { h.mg->CloseInventory(); }},
        {"place banner on foot",
         [](headless_game& h) {
             h.mg->ShowPlaceInfo(PlaceInfoType::planet, "Kepler-22b", AtmosphereType::toxic, "p");
         },
         [](headless_game&) {}},
        {"new blueprint",
         [](headless_game& h) {
             h.mg->natifications()->AddBlueprintNatif({"Jet engine", {}});
         },
         [&](headless_game&) { press("natifications/bluprint_natif/window/close"); }},
        {"unreadable save", [](headless_game& h) { h.mg->save_damaged = true; },
         [](headless_game& h) { h.mg->save_damaged = false; }},
        {"founding a base", [](headless_game& h) { h.mg->OpenBaseBuilding(); },
         [&](headless_game&) { press("base_building/create_base/window/no"); }},
        {"building a block",
         [&](headless_game& h) {
             h.mg->OpenBaseBuilding();
             press("base_building/create_base/window/yes");
             press("base_building/base_name/window/create");
             press("base_building/chose_block/window/scroll/list/0");
         },
         [](headless_game& h) { h.mg->CloseBuilding(); }},
        {"deleting blocks",
         [&](headless_game& h) {
             h.mg->OpenBaseBuilding();
             press("base_building/chose_block/window/scroll/list/0");
             h.mg->OpenDeleting();
         },
         [](headless_game& h) { h.mg->CloseBuilding(); }},
        {"base terminal",
         [](headless_game& h) {
             if (base_object* b = h.mg->bases()->GetCurBase()) h.mg->bases()->OpenBasePoint(*b);
         },
         [](headless_game& h) { h.mg->bases()->CloseBasePoint(); }},
        {"writing a message, too long",
         [](headless_game& h) {
             h.mg->StartCreateMessage();
             h.mg->MessageInput(std::string(251, 'w'));
         },
         [](headless_game& h) { h.mg->CloseSendMessage(); }},
        {"own messages, the most there may be",
         [](headless_game& h) {
             auto& own = h.mg->GetGameSave()->my_messages;
             for (int i = 0; i < h.mg->max_messages_count; ++i) {
                 auto m = std::make_shared<MessageData>();
                 m->id = "Msg0" + std::to_string(i);
                 m->message = std::string(250, 'm');
                 own.push_back(m);
             }
             h.mg->StartCreateMessage();
             h.mg->OpenMessageList();
         },
         [](headless_game& h) {
             h.mg->CloseMessageList();
             h.mg->CloseMaxMessageWindow();
             h.mg->GetGameSave()->my_messages.clear();
         }},
        {"shipyard", [&](headless_game& h) { h.mg->OpenSpaceshipBuilding(yard(h)); },
         [&](headless_game&) { press("ship_editor/close"); }},
        {"shipyard part lists",
         [&](headless_game& h) {
             h.mg->OpenSpaceshipBuilding(yard(h));
             press("ship_editor/load");
             press("ship_editor/load/0");
             press("ship_editor/tab/wing");
         },
         [&](headless_game&) { press("ship_editor/close"); }},
        {"shipyard placing a part",
         [&](headless_game& h) {
             h.mg->OpenSpaceshipBuilding(yard(h));
             press("ship_editor/load");
             press("ship_editor/load/0");
             press("ship_editor/part/0");
             press("ship_editor/mirror");
         },
         [&](headless_game&) {
             press("ship_editor/part/back");
             press("ship_editor/close");
         }},
    };
    for (const screen_case& c : screens) {
        c.open(g);
        settle(c.name);
        c.close(g);
        g.seconds(3.0f);  // banners run out
    }

    mg.OpenTechTree();
    for (int category = 0; category < 5; ++category) {
        press(platform::cat("tech_tree/category/", category).c_str());
        settle(platform::cat("tech tree category ", category).c_str());
    }
    mg.CloseInventory();
    mg.OpenBuildingTree();
    settle("building tree");
    mg.CloseInventory();

    press("game/player_controls/interactable_root/interact");
    settle("in the ship");
}

// Start opens and closes the settings; B closes whatever screen is up.
TEST(GamepadMenus, StartTogglesTheSettingsAndBCloses) {
    using platform::pad_button;
    ASSERT_TRUE(ui::init_headless());
    {
        temp_folder dir;
        headless_game g(dir.path());
        g.with_ui = true;
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        const auto tap = [&](pad_button b) {
            g.input.inject_pad_button(b, true);
            g.frame();
            g.input.inject_pad_button(b, false);
            g.frame();
        };
        const auto settings_up = [&] { return mg.settings_panel()->owner().active_in_hierarchy(); };
        g.input.inject_pad_connected(true);
        tap(pad_button::start);
        EXPECT_TRUE(settings_up());
        tap(pad_button::start);
        EXPECT_FALSE(settings_up());
        tap(pad_button::start);
        tap(pad_button::b);
        EXPECT_FALSE(settings_up());
        mg.OpenInventory();
        tap(pad_button::b);
        EXPECT_FALSE(mg.ItemScreens()->any_open());
        mg.OpenSpaceMap();
        tap(pad_button::b);
        EXPECT_FALSE(mg.SpaceMapIsOpen());
    }
    ui::shutdown();
}

INSTANTIATE_TEST_SUITE_P(Screens, UiLayout,
                         ::testing::Combine(::testing::Values(glm::ivec2(540, 960), glm::ivec2(1280, 720)),
                                            ::testing::Values("en", "ru")),
                         [](const auto& info) {
                             const glm::ivec2 s = std::get<0>(info.param);
                             return platform::cat(s.x, "x", s.y, "_", std::get<1>(info.param));
                         });

}  // namespace
