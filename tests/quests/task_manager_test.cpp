#include <gtest/gtest.h>

#include "platform/log.h"
#include "quests/story_quests.h"
#include "quests_fixture.h"

namespace {

GlobalTask task_of(StoryTaskType type, std::vector<ActionConteiner> steps) {
    GlobalTask t;
    t.story_task = type;
    t.actions = std::move(steps);
    return t;
}

ActionConteiner collect(RawMaterialType m, int count) {
    ActionConteiner c = step(ActionType::collect);
    c.raw_mat = m;
    c.count = count;
    return c;
}

ActionConteiner go(GoThereActionType t, std::string id = {}) {
    ActionConteiner c = step(ActionType::go_there);
    c.go_there_type = t;
    c.place_id = std::move(id);
    return c;
}

ActionConteiner talk(NPCType npc) {
    ActionConteiner c = step(ActionType::talk);
    c.npc_type = npc;
    return c;
}

}  // namespace

// Each rule of the check against the inventories it reads; a step that is
// not last keeps the task open.
TEST(TaskReadiness, EachRuleReadsTheInventories) {
    quests_world w;
    ActionConteiner make = step(ActionType::create_item);
    make.raw_mat = RawMaterialType::jet_fuel;
    ActionConteiner ship_tech = step(ActionType::create_ship_tech);
    ship_tech.ship_tech = SpaceshipTechType::planet_scaner;
    ActionConteiner fuel = step(ActionType::full_fuel_ship_tech);
    fuel.ship_tech = SpaceshipTechType::jet_engine;
    w.tasks.AddTask(task_of(StoryTaskType::others, {collect(RawMaterialType::iron, 10), make, ship_tech, fuel,
                                                    go(GoThereActionType::space)}),
                    false);
    SavedTask& t = *w.save.current_tasks.back();
    auto ready = [&] {
        w.tasks.CheckTaskActions();
        std::vector<bool> r;
        for (const auto& a : t.actions) r.push_back(a->is_ready);
        return r;
    };
    EXPECT_EQ(ready(), (std::vector<bool>{false, false, false, false, false}));

    // 4 iron on the player and 6 in the ship make 10; jet fuel made; the
    // scanner installed; the jet engine at 24 % is below its 25 per second.
    w.player->inventory.push_back(raw(RawMaterialType::iron, 4, 0));
    w.ship->inventory.push_back(raw(RawMaterialType::iron, 6, 0));
    w.player->inventory.push_back(raw(RawMaterialType::jet_fuel, 1, 1));
    w.ship->techs.push_back(tech<SpaceshipTech>(SpaceshipTechType::planet_scaner, 1, 0, true));
    auto jet = tech<SpaceshipTech>(SpaceshipTechType::jet_engine, 1, 1, true, 24.0f);
    w.ship->techs.push_back(jet);
    EXPECT_EQ(ready(), (std::vector<bool>{true, true, true, false, false}));
    jet->energy = 25.0f;
    EXPECT_EQ(ready()[3], true);

    // Spending iron and the fuel: collect is re-read, a made item stays made;
    // without a ship inventory the techs are not ready.
    w.inv.FindRawMaterialCount(RawMaterialType::iron, 1, true);
    w.inv.FindRawMaterialCount(RawMaterialType::jet_fuel, 1, true);
    w.ships.ship = nullptr;
    std::erase(w.save.inventorys, w.ship);
    EXPECT_EQ(ready(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_TRUE(w.tasks.completed_tasks().empty());
}

TEST(TaskReadiness, PlacesMarkTheFirstMatchOnlyAndTheLastStepCompletes) {
    quests_world w;
    w.tasks.AddTask(
        task_of(StoryTaskType::others, {go(GoThereActionType::planet, "p1"), go(GoThereActionType::ship),
                                        go(GoThereActionType::planet, "p1")}),
        false);
    SavedTask& t = *w.save.current_tasks.back();
    w.tasks.PlayerInPlace("ship");  // a ship goal whatever its place_id
    EXPECT_TRUE(t.actions[1]->is_ready);
    w.tasks.PlayerInPlace("p1");
    EXPECT_TRUE(t.actions[0]->is_ready);
    EXPECT_FALSE(t.actions[2]->is_ready);
    EXPECT_TRUE(w.tasks.completed_tasks().empty());
    // The first step is done already but still matches first: the last is never reached by "p1".
    w.tasks.PlayerInPlace("p1");
    EXPECT_FALSE(t.actions[2]->is_ready);

    // A task whose last step is ready completes whatever came before.
    w.tasks.AddTask(task_of(StoryTaskType::build_base, {talk(NPCType::celler), go(GoThereActionType::space)}),
                    false);
    w.tasks.PlayerInPlace("space");
    ASSERT_EQ(w.tasks.completed_tasks().size(), 1u);
    EXPECT_EQ(w.tasks.completed_tasks().front()->task_type, StoryTaskType::build_base);
}

// Two tasks finishing in one check: banners in turn, each finished (and
// rewarded, and the story told) when its own banner ends.
TEST(TaskCompletion, QueuedBannersFinishEachTaskInTurn) {
    quests_world w;
    std::vector<StoryTaskType> finished;
    w.tasks.on_task_finished = [&](StoryTaskType t) { finished.push_back(t); };
    GlobalTask a = task_of(StoryTaskType::go_to_space, {collect(RawMaterialType::iron, 1)});
    a.rewards.push_back(TaskReward{});
    a.rewards.back().count = 100;
    GlobalTask b = task_of(StoryTaskType::planet_scaner, {collect(RawMaterialType::iron, 2)});
    w.tasks.AddTask(a, true);
    w.tasks.AddTask(b, true);
    EXPECT_EQ(w.save.cur_task, 1);
    w.player->inventory.push_back(raw(RawMaterialType::iron, 2, 0));
    w.world.music.clear();
    const int money = w.save.money;

    w.tasks.CheckTaskActions();
    w.tasks.CheckTaskActions();  // a queued task is not queued twice
    ASSERT_EQ(w.tasks.completed_tasks().size(), 2u);
    EXPECT_EQ(w.world.music, std::vector<MusicType>{MusicType::first_in_space});
    EXPECT_TRUE(w.tasks.complete_banner.shown);

    w.tasks.update(task_manager::k_banner_seconds);
    EXPECT_EQ(finished, std::vector<StoryTaskType>{StoryTaskType::go_to_space});
    EXPECT_EQ(w.save.money, money + 100);
    EXPECT_TRUE(w.tasks.complete_banner.shown);  // the second, without music
    EXPECT_EQ(w.world.music.size(), 1u);
    EXPECT_EQ(w.save.cur_task, 0);

    w.tasks.update(task_manager::k_banner_seconds);
    EXPECT_EQ(finished,
              (std::vector<StoryTaskType>{StoryTaskType::go_to_space, StoryTaskType::planet_scaner}));
    EXPECT_EQ(w.save.ready_tasks, finished);
    EXPECT_TRUE(w.save.current_tasks.empty());
    EXPECT_EQ(w.save.cur_task, -1);
    // No task left: the hint goes at the next check; a finished type is never given again.
    w.tasks.update(task_manager::k_check_period);
    EXPECT_FALSE(w.tasks.hint_shown);
    w.tasks.AddTask(a, true);
    EXPECT_TRUE(w.save.current_tasks.empty());
}

// Between a task's banner and the next check the hint still names the
// finished step, so a language switch in that second rewrites it rather than
// leaving the old language's line up.
TEST(TaskCompletion, TheHintKeepsItsFinishedStepUntilTheNextCheck) {
    quests_world w;
    w.tasks.AddTask(task_of(StoryTaskType::go_to_space, {collect(RawMaterialType::iron, 1)}), true);
    w.tasks.ShowCurTaskActionInfo();
    const TaskAction* hinted = w.tasks.temp_action();
    ASSERT_NE(hinted, nullptr);
    w.player->inventory.push_back(raw(RawMaterialType::iron, 1, 0));
    w.tasks.CheckTaskActions();
    w.tasks.TaskCompleteAnimationEnd();
    EXPECT_EQ(w.tasks.temp_action(), nullptr);
    EXPECT_TRUE(w.tasks.hint_shown);
    EXPECT_EQ(w.tasks.hint_action(), hinted);
    w.tasks.ShowCurTaskActionInfo();
    EXPECT_FALSE(w.tasks.hint_shown);
    EXPECT_EQ(w.tasks.hint_action(), nullptr);
}

// A talk goal whose NPC is elsewhere gets one go-to-system step, routed to
// the system that has the NPC; the hint moves to it and keeps that route.
TEST(TaskTargets, InsertedGoToRoutesToTheSystemWithTheTargetOnce) {
    quests_world w;
    w.world.npc_route = quest_route{{"sysA", "sysB"}};
    w.world.any_system = quest_route{{"near"}};
    w.tasks.AddTask(task_of(StoryTaskType::others, {talk(NPCType::library_man)}), false);
    SavedTask& t = *w.save.current_tasks.back();
    for (int i = 0; i < 3; ++i) w.tasks.update(task_manager::k_check_period);

    ASSERT_EQ(t.actions.size(), 2u);
    const auto* g = dynamic_cast<const GoThereAction*>(t.actions[0].get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->place_type, GoThereActionType::system);
    EXPECT_EQ(*g->place_id, "sysB");
    EXPECT_EQ(w.tasks.temp_action(), g);
    EXPECT_EQ(w.tasks.CheckCurActionIsSpacePath(), (std::vector<std::string>{"sysA", "sysB"}));
    EXPECT_EQ(w.tasks.target().kind, task_target_kind::system);
    EXPECT_EQ(w.tasks.target().id, "sysB");

    // Arriving: the talk step is the hint again; the NPC is still not here,
    // but the step before it is the inserted one, so nothing more is added.
    w.tasks.PlayerInPlace("sysB");
    w.tasks.update(task_manager::k_check_period);
    EXPECT_EQ(t.actions.size(), 2u);
    EXPECT_EQ(w.tasks.temp_action(), t.actions[1].get());

    // With the NPC in the system the tracker goes on it.
    w.world.npcs[NPCType::enginer] = quest_object{"npc7", {}};
    w.tasks.AddTask(task_of(StoryTaskType::build_base, {talk(NPCType::enginer)}), false);
    w.tasks.update(task_manager::k_check_period);
    EXPECT_EQ(w.tasks.target().id, "npc7");
    EXPECT_EQ(w.world.trackers, 1);
    w.tasks.OnDialogEnd(NPCType::enginer);
    EXPECT_EQ(w.tasks.completed_tasks().size(), 1u);
}

TEST(TaskSelection, AStoredSelectionOutsideTheListIsPutRight) {
    struct row {
        int stored, tasks, expected;
    };
    for (const row r : {row{5, 2, 0}, row{-7, 1, 0}, row{0, 0, -1}, row{1, 2, 1}, row{-1, 2, -1}}) {
        quests_world w;
        for (int i = 0; i < r.tasks; ++i) w.save.current_tasks.push_back(std::make_shared<SavedTask>());
        w.save.cur_task = r.stored;
        EXPECT_EQ(w.tasks.GetCurTask() != nullptr, r.stored >= 0 && r.stored < r.tasks) << r.stored;
        w.tasks.Init();
        EXPECT_EQ(w.save.cur_task, r.expected) << r.stored << " of " << r.tasks;
        w.tasks.SetCurTask(r.tasks);  // out of range: ignored
        EXPECT_EQ(w.save.cur_task, r.expected);
    }
}

// After a reload the story goes on with the task after the last finished
// one instead of stalling on the first.
TEST(StoryOrder, ResumesAfterTheLastFinishedTaskOnEveryStart) {
    const story_quests_data& data = shipped_quests().story;
    ASSERT_GE(data.story_tasks.size(), 3u);
    struct row {
        std::vector<StoryTaskType> ready;
        StoryTaskType given;
    };
    const StoryTaskType first = data.story_tasks[0].story_task, second = data.story_tasks[1].story_task,
                        third = data.story_tasks[2].story_task;
    for (const row& r :
         {row{{}, first}, row{{first}, second}, row{{first, StoryTaskType::others, second}, third}}) {
        quests_world w;
        w.save.ready_tasks = r.ready;
        story_quests story(w.tasks, data, w.save);
        story.Init();
        ASSERT_EQ(w.save.current_tasks.size(), 1u);
        EXPECT_EQ(w.save.current_tasks[0]->task_type, StoryTaskType::ifinity_space);
        story.update(story_quests::k_first_wait - 0.5f);
        EXPECT_EQ(w.save.current_tasks.size(), 1u);
        story.update(1.0f);
        ASSERT_EQ(w.save.current_tasks.size(), 2u);
        EXPECT_EQ(w.save.current_tasks[1]->task_type, r.given);
        EXPECT_TRUE(w.tasks.start_banner.shown);
        // A second start of the same game gives nothing twice.
        story.Init();
        story.update(story_quests::k_first_wait);
        EXPECT_EQ(w.save.current_tasks.size(), 2u);
    }
}

TEST(StoryOrder, AFinishedTaskGivesTheNextAfterTheWait) {
    const story_quests_data& data = shipped_quests().story;
    quests_world w;
    story_quests story(w.tasks, data, w.save);
    story.Init();
    story.update(story_quests::k_first_wait);
    SavedTask& first = *w.save.current_tasks.back();
    for (auto& a : first.actions) a->is_ready = true;
    w.tasks.CheckTaskActions();
    w.tasks.update(task_manager::k_banner_seconds);
    EXPECT_TRUE(story.waiting());
    story.update(story_quests::k_next_wait);
    EXPECT_EQ(w.save.current_tasks.back()->task_type, data.story_tasks[1].story_task);
}

// The texts of each kind of step, as the task window and the hint show them.
TEST(TaskTexts, EachStepKindHasItsFormat) {
    quests_world w(&english_texts());
    w.player->inventory.push_back(raw(RawMaterialType::iron, 3, 0));
    ActionConteiner make = step(ActionType::create_item);
    make.raw_mat = RawMaterialType::steel;
    ActionConteiner fuel = step(ActionType::full_fuel_ship_tech);
    fuel.ship_tech = SpaceshipTechType::jet_engine;
    w.tasks.AddTask(task_of(StoryTaskType::none,
                            {make, fuel, collect(RawMaterialType::iron, 10), go(GoThereActionType::station),
                             talk(NPCType::celler), step(ActionType::build_new_base)}),
                    false);
    const SavedTask& t = *w.save.current_tasks.back();
    const localizator& tx = english_texts();
    auto at = [&](ActionType a) { return *tx.GetTaskActionText(a); };
    const std::string steel(tx.GetRawMaterialTexts(RawMaterialType::steel)->item_name);
    const RawMaterialTexts& iron = *tx.GetRawMaterialTexts(RawMaterialType::iron);
    const GoThereActionText& station = *tx.GetGoThereActionText(GoThereActionType::station);
    const std::string expected[] = {
        platform::cat(at(ActionType::create_item).action_name, " ", steel, "\n",
                      at(ActionType::create_item).text, " ", steel),
        platform::cat(at(ActionType::full_fuel_ship_tech).action_name, " ",
                      tx.GetSaceshipTechText(SpaceshipTechType::jet_engine)->item_name, "\n",
                      at(ActionType::full_fuel_ship_tech).text),
        platform::cat(at(ActionType::collect).action_name, " ", iron.item_name, ": 3/10\n",
                      iron.item_description),
        platform::cat(station.text, "\n", station.description),
        platform::cat(at(ActionType::talk).action_name, " ", tx.GetNPCName(NPCType::celler), "\n",
                      at(ActionType::talk).text),
        at(ActionType::build_new_base).text,
    };
    for (std::size_t i = 0; i < t.actions.size(); ++i)
        EXPECT_EQ(w.tasks.action_text(*t.actions[i]), expected[i]);
    // A task without a story identity is named after its last step.
    EXPECT_EQ(w.tasks.task_name(t), platform::cat(at(ActionType::build_new_base).action_name, " "));
    EXPECT_EQ(w.tasks.task_name(*[&] {
        auto s = std::make_shared<SavedTask>();
        s->task_type = StoryTaskType::go_to_space;
        return s;
    }()),
              tx.GetTaskText(StoryTaskType::go_to_space)->task_name);
}
