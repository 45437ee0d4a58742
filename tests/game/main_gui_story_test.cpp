// The story through the game's own buttons: the first two story tasks with
// a save and a reload between them, the phone's call that starts a side
// task, a talk with the station's engineer by the interact key, and a
// purchase at a trader that outlives a reload.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/quest_bridge.h"
#include "game_fixture.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/character.h"
#include "player/player_session.h"
#include "quests/dialog_manager.h"
#include "quests/dialog_starter.h"
#include "quests/story_quests.h"
#include "quests/task_manager.h"
#include "save/save_file.h"
#include "ship_tour.h"
#include "texts/localizator.h"

namespace {

namespace ui = platform::ui;

class Story : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::init_headless()); }
    void TearDown() override { ui::shutdown(); }
    temp_folder dir;
};

std::vector<StoryTaskType> current(const GameSave& g) {
    std::vector<StoryTaskType> out;
    for (const auto& t : g.current_tasks) out.push_back(t->task_type);
    return out;
}

bool has(const std::vector<StoryTaskType>& list, StoryTaskType t) {
    return std::find(list.begin(), list.end(), t) != list.end();
}

struct player {
    headless_game& g;

    void press(const std::string& path) {
        ui::press(path);
        g.frame();
        g.frame();
        for (const auto& f : ui::take_failed_presses()) ADD_FAILURE() << f.path << ": " << f.reason;
    }
    // Reads every line and picks answers by `choose` (the answers' texts to an index).
    template <class Choose>
    void talk(Choose choose) {
        DialogManager& d = *g.mg->dialogs();
        for (int i = 0; i < 600 && d.running(); ++i) {
            if (d.continue_shown)
                press("dialog/continue");
            else if (d.answers_shown)
                press(platform::cat("dialog/answer/", choose(d.answers)));
            else
                g.seconds(0.1f);
        }
        EXPECT_FALSE(d.running()) << "the dialog never ended";
    }
    dialog_starter* npc(NPCType t) {
        for (dialog_starter* s : g.mg->owner_scene().find_all<dialog_starter>(true))
            if (s->npc_type == t && !s->owner().get<phone_controller>()) return s;
        return nullptr;
    }
    int index_of(StoryTaskType t) {
        const auto& list = g.mg->game_save->current_tasks;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->task_type == t) return static_cast<int>(i);
        return -1;
    }
};

std::shared_ptr<const Blueprint> catalogue_blueprint(const main_gui& mg, RawMaterialType t) {
    for (const auto& b : mg.services.catalogue->blueprints_raw_material)
        if (b->target_item == t) return b;
    return nullptr;
}

}  // namespace

TEST_F(Story, TheFirstTwoTasksThroughTheUiWithAReloadBetween) {
    const localizator& texts = *shipped_game_data::get().texts.texts;
    {
        headless_game g(dir.path());
        g.with_ui = true;
        player p{g};
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        EXPECT_EQ(current(*mg.game_save), std::vector{StoryTaskType::ifinity_space});
        g.seconds(story_quests::k_first_wait);
        ASSERT_EQ(current(*mg.game_save),
                  (std::vector{StoryTaskType::ifinity_space, StoryTaskType::go_to_space}));
        task_manager& tasks = *mg.tasks();
        EXPECT_TRUE(tasks.start_banner.shown);
        g.seconds(1.0f);
        EXPECT_TRUE(tasks.hint_shown);
        EXPECT_EQ(tasks.hint_action(), mg.game_save->current_tasks[1]->actions[0].get());

        // The task window lists both tasks, the new one selected.
        p.press("tasks/open");
        EXPECT_TRUE(ui::shown("tasks/list/0"));
        EXPECT_TRUE(ui::shown("tasks/list/1"));
        EXPECT_EQ(mg.game_save->cur_task, 1);
        p.press("tasks/close");
        EXPECT_FALSE(tasks.window_open);

        // Jet fuel made and burnt into the jet engine.
        inventory& inv = *mg.GetInventoryObj();
        ASSERT_TRUE(mg.AddRawMaterialToInventory(RawMaterialType::carbon, 2));
        ASSERT_TRUE(mg.AddRawMaterialToInventory(RawMaterialType::hydrogen, 1));
        ASSERT_TRUE(inv.CreateItemButton(*mg.GetInventory(InventoryType::player),
                                         *catalogue_blueprint(mg, RawMaterialType::jet_fuel)));
        const SavedTask& first = *mg.game_save->current_tasks[1];
        g.seconds(1.0f);
        EXPECT_TRUE(first.actions[0]->is_ready);
        EXPECT_FALSE(first.actions[1]->is_ready);
        SpaceshipTech* jet = inv.GetSpaceshipTech(SpaceshipTechType::jet_engine);
        ASSERT_TRUE(jet);
        jet->energy = 0.0f;
        inv.FullTechFuel(*jet);  // burns the fuel just made: made once stays made
        g.seconds(1.0f);
        EXPECT_TRUE(first.actions[0]->is_ready);
        EXPECT_TRUE(first.actions[1]->is_ready);

        // Aboard by the interact button, up and out of the planet's region.
        ship_tour::driver d{mg, [&](float s) { g.seconds(s); }};
        d.stand_beside_ship(3.0f);
        ASSERT_TRUE(mg.aiming_at_ship());
        p.press("game/player_controls/interactable_root/interact");
        ASSERT_FALSE(mg.GetCurPlayer());
        EXPECT_TRUE(first.actions[2]->is_ready);
        planet* home = d.start_planet();
        ASSERT_TRUE(home);
        p.press("game/ship_controls/panel/start");
        ASSERT_TRUE(d.fly_while(ShipState::start, 5.0f));
        const platform::vec3 up = glm::normalize(d.ship().owner().position() - home->center());
        d.aim(home->center() + up * (home->planet_data.surface_heigh + home->atmosphere_dist * 1.6f),
              home->center(), ship_tour::driver::tangent(up));
        g.seconds(1.0f);
        ASSERT_FALSE(d.ship().GetCurPlanet());
        EXPECT_TRUE(first.actions[3]->is_ready);

        // The banner, then the reward and the finished list.
        const int money = mg.game_save->money;
        EXPECT_TRUE(tasks.complete_banner.shown);
        g.seconds(task_manager::k_banner_seconds + 0.5f);
        EXPECT_EQ(mg.game_save->ready_tasks, std::vector{StoryTaskType::go_to_space});
        EXPECT_EQ(mg.game_save->money, money + 250);
        EXPECT_EQ(current(*mg.game_save), std::vector{StoryTaskType::ifinity_space});
        g.seconds(3.0f);
        mg.SaveGameData();
        ASSERT_TRUE(mg.last_save && mg.last_save->outcome == save::save_outcome::written);
        // Gone before the next story task is due: the wait is not in the save.
    }

    headless_game g(dir.path());
    g.with_ui = true;
    player p{g};
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    task_manager& tasks = *mg.tasks();
    EXPECT_EQ(mg.game_save->ready_tasks, std::vector{StoryTaskType::go_to_space});
    g.seconds(story_quests::k_first_wait);
    ASSERT_TRUE(has(current(*mg.game_save), StoryTaskType::planet_scaner))
        << "the story stalled after the reload";
    EXPECT_FALSE(has(current(*mg.game_save), StoryTaskType::go_to_space));

    // The new task rings the phone over the ship controls; the caller asks
    // for help, which starts a side task.
    ASSERT_TRUE(mg.panel("game/ship_controls")->active_in_hierarchy());
    g.frame();
    ASSERT_TRUE(ui::shown("phone/answer"));
    p.press("phone/answer");
    ASSERT_TRUE(mg.dialogs()->running());
    EXPECT_EQ(mg.dialogs()->temp_npc, NPCType::phone);
    p.talk([](const auto&) { return 0; });
    EXPECT_TRUE(has(current(*mg.game_save), StoryTaskType::others));
    EXPECT_FALSE(ui::shown("phone/answer"));

    // The side task is selected now; the task window selects the scanner again.
    p.press("tasks/open");
    p.press(platform::cat("tasks/list/", p.index_of(StoryTaskType::planet_scaner)));
    p.press("tasks/close");
    ASSERT_EQ(mg.tasks()->GetCurTask()->task_type, StoryTaskType::planet_scaner);
    const SavedTask& second =
        *mg.game_save->current_tasks[static_cast<std::size_t>(p.index_of(StoryTaskType::planet_scaner))];

    // Docked at the station (the hint points at it), then out on its deck.
    g.seconds(1.0f);
    EXPECT_EQ(tasks.target().kind, task_target_kind::object);
    ship_tour::driver d{mg, [&](float s) { g.seconds(s); }};
    space_station* st = mg.owner_scene().find_first<space_station>(true);
    ASSERT_TRUE(st);
    EXPECT_EQ(tasks.target().object.get(), &st->owner());
    platform::object* enter = st->owner().find_child("enter");
    ASSERT_TRUE(enter);
    if (d.ship().state() == ShipState::stay) {
        p.press("game/ship_controls/panel/start");
        d.fly_while(ShipState::start, 5.0f);
    }
    d.ship().owner().set_position_and_rotation(enter->position() - enter->forward() * 150.0f,
                                               platform::look_rotation(enter->forward(), enter->up()));
    d.ship().SetRotation(platform::look_rotation(enter->forward(), enter->up()));
    d.ship().flight.move_cur_speed = 0.25f;
    d.ship().flight.move_input = 0.25f;
    ASSERT_TRUE(d.fly_while(ShipState::fly, 20.0f));
    ASSERT_TRUE(d.fly_while(ShipState::landing, 10.0f));
    g.seconds(1.0f);
    EXPECT_TRUE(second.actions[0]->is_ready);
    p.press("game/ship_controls/panel/out");
    ASSERT_TRUE(mg.GetCurPlayer());

    // The hint now points at the system's engineer (this station has none;
    // one works at a planet's lab): press E at them and ask for the scanner
    // until it is offered.
    g.seconds(1.0f);
    ASSERT_EQ(tasks.temp_action(), second.actions[1].get());
    ASSERT_EQ(tasks.target().kind, task_target_kind::object);
    platform::object* target = tasks.target().object.get();
    ASSERT_TRUE(target);
    dialog_starter* engineer = target->get<dialog_starter>();
    ASSERT_TRUE(engineer && engineer->npc_type == NPCType::enginer);
    const std::string scanner = texts.GetDialogText(NPCType::enginer, "answer_scanner").data();
    const std::string bye = texts.GetDialogText(NPCType::enginer, "answer_bye").data();
    BlueprintSpaceshipTech want;
    want.target_tech = SpaceshipTechType::planet_scaner;
    for (int tries = 0; tries < 12 && !mg.GetInventoryObj()->PlayerHaveBlueprint(want); ++tries) {
        // The interaction ray's find (the lab is far from the deck the player
        // stands on), then the player's own key.
        mg.session()->PlayerFindInteractable(engineer);
        g.frame();
        g.press_key(platform::key::e);
        ASSERT_TRUE(mg.dialogs()->running()) << "E did not start a dialog with the engineer";
        p.talk([&](const auto& answers) {
            for (std::size_t i = 0; i < answers.size(); ++i)
                if (answers[i].first == scanner) return i;
            for (std::size_t i = 0; i < answers.size(); ++i)
                if (answers[i].first == bye) return i;
            return std::size_t{0};
        });
    }
    ASSERT_TRUE(mg.GetInventoryObj()->PlayerHaveBlueprint(want));
    EXPECT_TRUE(second.actions[1]->is_ready);

    // The scanner made from its parts finishes the task.
    for (auto [m, n] : {std::pair{RawMaterialType::signal_amplifier, 1},
                        {RawMaterialType::microchip, 1},
                        {RawMaterialType::steel, 2}})
        ASSERT_TRUE(mg.AddRawMaterialToInventory(m, n));
    std::shared_ptr<const Blueprint> bp;
    for (const auto& b : mg.services.catalogue->blueprints_spaceship_tech)
        if (b->target_tech == SpaceshipTechType::planet_scaner) bp = b;
    ASSERT_TRUE(bp);
    ASSERT_TRUE(mg.GetInventoryObj()->CreateTechButton(*mg.GetInventory(InventoryType::ship), *bp));
    const int money = mg.game_save->money;
    g.seconds(1.0f + task_manager::k_banner_seconds + 0.5f);
    EXPECT_TRUE(has(mg.game_save->ready_tasks, StoryTaskType::planet_scaner));
    EXPECT_EQ(mg.game_save->money, money + 300);
    g.seconds(story_quests::k_next_wait);
    EXPECT_TRUE(has(current(*mg.game_save), StoryTaskType::varp_engine));
}

TEST_F(Story, APurchaseAtATraderMovesTheItemAndTheMoneyAndSurvivesAReload) {
    RawMaterialType bought{};
    std::int32_t money_after = 0, held_after = 0;
    {
        headless_game g(dir.path());
        g.with_ui = true;
        player p{g};
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        dialog_starter* trader = p.npc(NPCType::celler);
        ASSERT_TRUE(trader);
        trader->Interact();  // what the interact key does at the trader
        ASSERT_TRUE(mg.dialogs()->running());
        p.talk([](const auto&) { return 0; });  // "Let's trade."
        ASSERT_TRUE(ui::shown("shop/items/list/0/buy"));
        const std::shared_ptr<InventoryData> stock = trader->stock();
        ASSERT_TRUE(stock && !stock->inventory.empty());
        auto* entry = dynamic_cast<Raw_material*>(stock->inventory[0].get());
        ASSERT_TRUE(entry);
        bought = entry->raw_material_type;
        const std::int32_t price = *mg.services.catalogue->price(
            item_ref{item_kind::raw_material, static_cast<std::int32_t>(bought)});
        const std::int32_t in_stock = entry->count;
        const std::int32_t money = mg.game_save->money;
        const std::int32_t held = mg.GetInventoryObj()->FindRawMaterialCount(bought, 0, false);

        p.press("shop/items/list/0/plus");
        p.press("shop/items/list/0/plus");
        p.press("shop/items/list/0/buy");
        EXPECT_EQ(mg.game_save->money, money - 3 * price);
        EXPECT_EQ(mg.GetInventoryObj()->FindRawMaterialCount(bought, 0, false), held + 3);
        EXPECT_EQ(entry->count, in_stock - 3);
        // Too dear: refused, nothing moves.
        mg.game_save->money = price - 1;
        p.press("shop/items/list/0/buy");
        EXPECT_EQ(mg.game_save->money, price - 1);
        EXPECT_EQ(mg.GetInventoryObj()->FindRawMaterialCount(bought, 0, false), held + 3);
        mg.game_save->money = money - 3 * price;
        p.press("shop/close");
        // The station's console is a shop terminal with its own small stock.
        items_shop_obj* terminal = mg.owner_scene().find_first<items_shop_obj>(true);
        ASSERT_TRUE(terminal);
        terminal->Interact();
        g.frame();
        EXPECT_TRUE(ui::shown("shop/items/list/1/buy"));
        EXPECT_FALSE(ui::shown("shop/items/list/2/buy"));
        ASSERT_EQ(terminal->stock()->inventory.size(), 2u);
        EXPECT_EQ(terminal->stock()->inventory[0]->count, 20);
        p.press("shop/close");
        money_after = mg.game_save->money;
        held_after = held + 3;
        g.seconds(3.5f);
        mg.SaveGameData();
        ASSERT_TRUE(mg.last_save && mg.last_save->outcome == save::save_outcome::written);
    }
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    EXPECT_EQ(g.mg->game_save->money, money_after);
    EXPECT_EQ(g.mg->GetInventoryObj()->FindRawMaterialCount(bought, 0, false), held_after);
}
