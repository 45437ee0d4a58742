// The task hint, a dialog in English and in Russian and a trader's shop, in a window, for
// a person to look at ($VELMORA_SHOT_DIR/quest_<name>_<w>x<h>.png). Label
// "window"; the checks only guard against a blank frame and a line cut short.
#include <gtest/gtest.h>

#include <string>

#include "game/main_gui.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/character.h"
#include "quests/dialog_manager.h"
#include "quests/dialog_starter.h"
#include "quests/task_manager.h"
#include "shot_window.h"
#include "texts/localizator.h"
#include "windowed_game.h"

namespace {

dialog_starter* npc(main_gui& mg, NPCType t) {
    for (dialog_starter* s : mg.owner_scene().find_all<dialog_starter>(true))
        if (s->npc_type == t && !s->owner().get<phone_controller>()) return s;
    return nullptr;
}

TEST(QuestScreenshots, DialogInEnglishAndRussianAndAShop) {
    windowed_game g("velmora_quest_shots", "VELMORA_SHIP_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    auto& engine = g.engine;
    main_gui& mg = *g.mg;
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    g.step(2.0f);

    auto shot = [&](const std::string& name) {
        g.step(0.3f);
        g.shot("quest", name, 0.2);
    };
    auto press = [&](const std::string& path) {
        platform::ui::press(path);
        engine->step_frame();
        engine->step_frame();
    };
    // The engineer's answers, with the line above them written out.
    auto engineer_answers = [&] {
        dialog_starter* e = npc(mg, NPCType::enginer);
        ASSERT_TRUE(e);
        e->Interact();
        DialogManager& d = *mg.dialogs();
        ASSERT_TRUE(d.running());
        for (int i = 0; i < 2000 && !d.answers_shown; ++i) {
            if (d.continue_shown)
                press("dialog/continue");
            else
                engine->step_frame();
        }
        ASSERT_TRUE(d.answers_shown);
        EXPECT_EQ(d.temp_text, d.temp_dialog_text);
    };
    // The story's first task and its hint line on the HUD.
    for (int i = 0; i < 3000 && !(mg.tasks() && mg.tasks()->hint_shown); ++i) engine->step_frame();
    ASSERT_TRUE(mg.tasks()->hint_shown);
    shot("hint_en");
    engineer_answers();
    shot("dialog_en");
    press("dialog/close");
    ASSERT_FALSE(mg.dialogs()->running());

    mg.SetLanguage("ru");
    g.step(0.2f);
    engineer_answers();
    shot("dialog_ru");
    press("dialog/close");

    dialog_starter* trader = npc(mg, NPCType::celler);
    ASSERT_TRUE(trader);
    trader->Interact();
    for (int i = 0; i < 2000 && mg.dialogs()->running(); ++i) {
        DialogManager& d = *mg.dialogs();
        if (d.continue_shown)
            press("dialog/continue");
        else if (d.answers_shown)
            press("dialog/answer/0");
        else
            engine->step_frame();
    }
    ASSERT_TRUE(platform::ui::shown("shop/items/list/0/buy"));
    press("shop/items/list/0/plus");
    shot("shop_ru");
    press("shop/close");

    // The people of the special place nearest the player, in front of it.
    character* c = mg.GetCurPlayer();
    ASSERT_TRUE(c);
    platform::object* slot = nullptr;
    for (dialog_starter* s : mg.owner_scene().find_all<dialog_starter>(true)) {
        platform::object& o = s->owner();
        if (!o.parent() || o.parent()->name() != "npcs") continue;
        if (!slot || glm::distance(o.position(), c->owner().position()) <
                         glm::distance(slot->position(), c->owner().position()))
            slot = &o;
    }
    ASSERT_TRUE(slot);
    const platform::vec3 at = slot->position() + slot->forward() * 6.0f + slot->up() * 1.0f;
    c->owner().set_position_and_rotation(at, platform::look_rotation(-slot->forward(), slot->up()));
    c->Look(-c->yaw(), -c->pitch());
    g.step(3.0f);
    shot("place_people");
}

}  // namespace
