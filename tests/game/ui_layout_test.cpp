// Every screen of the game, laid out headless at a phone held upright and a
// desktop window, in English and in Russian, checked from the UI's own
// layout: no label wider than its box, no HUD widget under a modal panel,
// banners only in their band and no panel in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>

#include "game_fixture.h"
#include "hud/settings.h"
#include "items/item_screens.h"
#include "platform/log.h"
#include "screen_tour.h"
#include "warp_tour.h"

namespace {

namespace ui = platform::ui;

bool overlaps(const ui::layout_box& a, const ui::layout_box& b) {
    const platform::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    return hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f;
}

std::string where(const ui::layout_box& b) {
    return platform::cat("(", b.min.x, ",", b.min.y, ")-(", b.max.x, ",", b.max.y, ")");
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
                out << "  HUD '" << b.name << "' " << where(b) << " overlaps HUD '" << m.name << "' "
                    << where(m) << "\n";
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
    main_gui& mg = *g.mg;
    screen_tour::driver d{mg, [&] { g.frame(); }};

    settle("privacy policy");
    d.press("start/privacy/accept");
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

    for (const screen_tour::screen_case& c : screen_tour::every_screen()) {
        c.open(d);
        settle(c.name.c_str());
        c.close(d);
        g.seconds(3.0f);  // banners run out
    }

    ship_tour::driver ship{mg, [&](float s) { g.seconds(s); }};
    ship.stand_beside_ship(3.0f);
    d.press("game/player_controls/interactable_root/interact");
    ASSERT_FALSE(mg.GetCurPlayer()) << "not on board";
    settle("in the ship");

    // Flying in open space with the home planet ahead: its panel, the
    // system's markers and the ship's buttons share the screen.
    warp_tour::install(mg, SpaceshipTechType::jet_engine, 100.0f);
    mg.StartFly();
    ASSERT_TRUE(ship.fly_while(ShipState::start, 3.0f));
    settle("taking off");
    planet* home = ship.start_planet();
    ASSERT_TRUE(home);
    const platform::vec3 up = glm::normalize(ship.ship().owner().position() - home->center());
    ship.aim(home->center() + up * (home->planet_data.surface_heigh + home->atmosphere_dist * 1.6f),
             home->center(), ship_tour::driver::tangent(up));
    warp_tour::camera_at(mg, ship, home->center());
    settle("flying in open space");
    EXPECT_TRUE(std::ranges::any_of(ui::last_layout().boxes,
                                    [](const ui::layout_box& b) { return b.name == "planet_info"; }))
        << "the planet ahead has no panel" << mg.planet_info_panel()->is_on
        << mg.planet_info_panel()->info_shown << mg.planet_info_panel()->owner().active_in_hierarchy()
        << " dot "
        << glm::dot(mg.GetCurCamera()->forward(),
                    glm::normalize(home->center() - mg.GetCurCamera()->position()))
        << " reg " << (ship.ship().GetCurPlanet() != nullptr);

    // A crowded sky: a marked thing behind every widget of the HUD. Each
    // marker and its label must come out from under the widget.
    const platform::camera& cam = *mg.GetCurCamera()->get<platform::camera>();
    std::vector<ui::layout_box> widgets;
    for (const ui::layout_box& b : ui::last_layout().boxes)
        if (b.in == ui::layer::hud && b.name != "trackers") widgets.push_back(b);
    ASSERT_FALSE(widgets.empty());
    for (const ui::layout_box& b : widgets) {
        const platform::vec2 mid = (b.min + b.max) * 0.5f;
        const platform::ray r = cam.screen_point_to_ray({mid.x, float(screen.y) - mid.y}, screen);
        platform::object& o = mg.owner_scene().create("crowd");
        o.set_position(platform::vec3(r.origin) + r.direction * 5000.0f);
        mg.trackers.CreateTracer(TrackerType::planet, o, "Crowded " + b.name.substr(0, 8));
    }
    settle("a crowded flight view");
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

// The store answers on its own thread's time: two games need not have their
// base at the same frame.
bool walked(const screen_tour::screen_case& c) {
    return !c.uses_store;
}

// Switching the language in Settings leaves no word of the old one on any
// screen: afterwards each screen says exactly what it says in a game that
// ran in the new language all along (both games take the same steps).
TEST(LanguageSwitch, EveryScreenThenSaysWhatAGameInThatLanguageSays) {
    // What each screen says after a switch to Russian, in a game started in `first`.
    const auto walk = [](const char* first) {
        std::vector<std::vector<std::string>> said;
        EXPECT_TRUE(ui::init_headless());
        ui::capture_texts(true);
        {
            temp_folder dir;
            localizator_start texts =
                start_localizator(platform::shipped_data_folder(), language_setting{false, first});
            headless_game g(dir.path(), false, texts.texts.get());
            g.with_ui = true;
            screen_tour::driver d{*g.mg, [&] { g.frame(); }};
            d.press("start/privacy/accept");
            g.mg->StartGame();
            for (int i = 0; i < 30 * 10 && !g.mg->world_built; ++i) g.frame();
            EXPECT_TRUE(g.mg->world_built);
            g.seconds(1.0f);
            // Every screen once in the first language, a place banner up as
            // the switch happens, then every screen again.
            const auto visit = [&](bool record) {
                for (const screen_tour::screen_case& c : screen_tour::every_screen()) {
                    if (!walked(c)) continue;
                    c.open(d);
                    for (int i = 0; i < 4; ++i) g.frame();
                    if (record) {
                        std::vector<std::string> lines = ui::last_layout().texts;
                        // A new base's name is drawn afresh in every game, whatever its language.
                        for (const auto& b : g.mg->game_save->bases)
                            if (b && b->base_info && b->base_info->name)
                                std::erase(lines, *b->base_info->name);
                        std::ranges::sort(lines);
                        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
                        said.push_back(std::move(lines));
                    }
                    c.close(d);
                    g.seconds(3.0f);
                }
            };
            visit(false);
            g.mg->ShowPlaceInfo(PlaceInfoType::planet, "Kepler-22b", AtmosphereType::toxic, "p");
            g.mg->OpenSettings();
            d.press("game/settings/window/language/ru");
            g.mg->CloseSettings();
            visit(true);
        }
        ui::capture_texts(false);
        ui::shutdown();
        return said;
    };
    std::size_t walked_count = 0;
    for (const screen_tour::screen_case& c : screen_tour::every_screen()) walked_count += walked(c);
    const auto russian = walk("ru");
    const auto switched = walk("en");
    ASSERT_EQ(russian.size(), walked_count);
    ASSERT_EQ(switched.size(), russian.size());
    std::vector<const screen_tour::screen_case*> names;
    for (const screen_tour::screen_case& c : screen_tour::every_screen())
        if (walked(c)) names.push_back(&c);
    for (std::size_t i = 0; i < russian.size(); ++i) {
        EXPECT_FALSE(russian[i].empty()) << names[i]->name;
        std::vector<std::string> stale;
        std::ranges::set_difference(switched[i], russian[i], std::back_inserter(stale));
        std::string listed;
        for (const std::string& line : stale) listed += "\n  " + line;
        EXPECT_TRUE(stale.empty()) << names[i]->name << " after the switch still says:" << listed;
        EXPECT_EQ(switched[i], russian[i]) << names[i]->name;
    }
}

// The D-pad walks into an item window: from the inventory's tabs down into
// its cells, across them, and A opens the item under the focus.
TEST(GamepadMenus, TheDpadReachesTheInventoryCellsAndAOpensOne) {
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
        g.input.inject_pad_connected(true);
        mg.OpenInventory();
        g.frame();
        g.frame();
        EXPECT_FALSE(ui::focused().empty()) << "an opened item window takes the focus";
        std::string on_cell;
        for (int i = 0; i < 6 && on_cell.empty(); ++i) {
            tap(pad_button::dpad_down);
            if (ui::focused().starts_with("inventory/items/items/list/")) on_cell = ui::focused();
        }
        ASSERT_FALSE(on_cell.empty()) << "the focus never reached a cell; it is on '" << ui::focused() << "'";
        tap(pad_button::dpad_right);
        EXPECT_NE(ui::focused(), on_cell) << "right moves along the cells";
        EXPECT_TRUE(ui::focused().starts_with("inventory/")) << ui::focused();
        tap(pad_button::dpad_left);
        EXPECT_EQ(ui::focused(), on_cell);
        tap(pad_button::a);
        g.frame();
        EXPECT_TRUE(ui::shown("inventory/item_info/window/close"))
            << "A on a cell opens the item; the focus is on '" << ui::focused() << "'";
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
