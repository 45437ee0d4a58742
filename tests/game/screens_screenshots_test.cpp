// Every screen of the first minutes in a window, in English and then in
// Russian, for a person to look at ($VELMORA_SHOT_DIR/screens_<lang>_<screen>_<w>x<h>.png):
// the shared list of screens, the trees opened through their people's
// dialogs, and the ship's chase view in open space with the planet's panel
// and its markers up. Label "window"; the checks only guard against a blank
// frame (the layout itself is checked headless by UiLayout).
#include <gtest/gtest.h>

#include <string>

#include "game/main_gui.h"
#include "items/item_screens.h"
#include "platform/ui.h"
#include "quests/dialog_manager.h"
#include "quests/dialog_starter.h"
#include "screen_tour.h"
#include "warp_tour.h"
#include "windowed_game.h"

namespace {

std::string file_name(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == ',') c = '_';
    return name;
}

dialog_starter* npc(main_gui& mg, NPCType t) {
    for (dialog_starter* s : mg.owner_scene().find_all<dialog_starter>(true))
        if (s->npc_type == t && !s->owner().get<phone_controller>()) return s;
    return nullptr;
}

TEST(ScreensScreenshots, EveryScreenInEnglishAndRussian) {
    windowed_game g("velmora_screens_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    g.step(2.0f);
    screen_tour::driver d{mg, [&] { engine->step_frame(); }};

    std::string lang = "en";
    const auto shot = [&](const std::string& name) {
        g.step(0.2f);
        g.shot("screens", lang + "_" + file_name(name), 0.02);  // the star map is mostly black
    };
    // Talks to the person of `who` until the screen `answer` leads to is up.
    const auto talk_to = [&](NPCType who, const char* answer) {
        dialog_starter* s = npc(mg, who);
        ASSERT_TRUE(s);
        s->Interact();
        DialogManager& dm = *mg.dialogs();
        const std::string wanted(g.texts.texts->GetDialogText(who, answer));
        for (int i = 0; i < 3000 && dm.running(); ++i) {
            if (dm.continue_shown) {
                d.press("dialog/continue");
            } else if (dm.answers_shown) {
                int pick = -1;
                for (int a = 0; a < static_cast<int>(dm.answers.size()); ++a)
                    if (dm.answers[static_cast<std::size_t>(a)].first == wanted) pick = a;
                ASSERT_GE(pick, 0) << "no answer '" << wanted << "'";
                d.press("dialog/answer/" + std::to_string(pick));
            } else {
                engine->step_frame();
            }
        }
        ASSERT_TRUE(mg.ItemScreens()->any_open());
    };

    for (const char* l : {"en", "ru"}) {
        lang = l;
        mg.SetLanguage(lang);
        g.step(0.5f);
        shot("on foot");
        for (const screen_tour::screen_case& c : screen_tour::every_screen()) {
            c.open(d);
            shot(c.name);
            c.close(d);
            g.step(0.3f);
        }
        talk_to(NPCType::enginer, "answer_tech_tree");
        if (HasFatalFailure()) return;
        shot("tech tree through the engineer");
        mg.CloseInventory();
        talk_to(NPCType::building_enginer, "answer_building_tree");
        if (HasFatalFailure()) return;
        shot("building tree through the builder");
        mg.CloseInventory();
        g.step(1.0f);
    }

    // Open space with the home planet ahead: its panel and the system's markers.
    ship_tour::driver ship{mg, [&](float s) { g.step(s); }};
    planet* home = ship.start_planet();
    warp_tour::into_space(mg, ship);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(home);
    warp_tour::camera_at(mg, ship, home->center());
    shot("chase view with the planet ahead");
}

}  // namespace
