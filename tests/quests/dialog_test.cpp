/*
 * Drives the dialog manager by hand over two small graphs. A dialog_starter on an NPC begins a
 * dialog, update writes the line out as time passes or at a touch, and ContinueDialog and
 * ChoseAnwer pass on the player's reactions until the end is reported through on_dialog_end. The
 * selected task comes from a callback, so a test can change it between dialogs. The NPCs of one
 * world share one manager, and therefore one running dialog.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/scene.h"
#include "quests/dialog_starter.h"
#include "quests_fixture.h"

namespace {

// "any" fits with or without a task and is listed for both NPC types; "scan" is listed for enginer
// alone and needs planet_scaner. In "any" the first answer leads to the blueprint gift, the second
// sets "scan" as the custom graph.
quest_data two_graph_data() {
    quest_load_result r = parse_quest_data(
        R"({"infinity_space_quest": {"story_task": "ifinity_space", "actions": [{"action_type": "infinity_space"}]},
            "story_tasks": []})",
        "tasks.json",
        R"({"graphs": {
              "any": [{"type": "say", "line": "hello"}, {"type": "choice", "options": [
                        {"line": "a", "next": "gift"}, {"line": "b", "next": "custom"}]},
                      {"id": "gift", "type": "action", "call": "GetPlayerTechBlueprint", "arg": "toxic_protection", "next": "end"},
                      {"id": "custom", "type": "action", "call": "SetCustomDialog", "arg": "scan"},
                      {"id": "end", "type": "end"}],
              "scan": [{"type": "say", "line": "Привет"}]},
            "dialogs": [{"npc_type": "enginer", "dialogs": [{"graph": "any"}, {"task_type": "planet_scaner", "graph": "scan"}]},
                        {"npc_type": "celler", "dialogs": [{"graph": "any"}]}]})",
        "dialogs.json", shipped_catalogue());
    // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. The
    // first loader error becomes the failure text.
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front());
    return std::move(r.data);
}

struct null_host final : dialog_host {
    void OpenTechTree() override { ++trees; }
    void OpenBuildingTree() override {}
    void OpenItemsShop(std::shared_ptr<InventoryData>) override {}
    void ActivateQuest(StoryTaskType) override {}
    void AddBaseBlockBlueprint(BaseBlockType) override {}
    void AddSpaceshipBlockBlueprint(ShipBlockType) override {}
    std::shared_ptr<InventoryData> MakeTraderStock() override { return nullptr; }
    int trees = 0;
};

struct dialog_world : items_world {
    quest_data data = two_graph_data();
    // Built from `data`, so it has to stay below it in the declaration order.
    DialogManager runner{data, nullptr};
    null_host host;
    std::optional<StoryTaskType> task;
    std::vector<NPCType> ended;
    platform::scene scene;  // last: its NPCs end their dialogs with everything above alive

    dialog_world() {
        // A tenth of a second for each character, so an update of 0.1 adds one letter.
        runner.text_speed = 0.1f;
        // The callbacks capture this, so a dialog_world must stay where it was built.
        runner.GetCurTaskType = [this] { return task; };
        runner.on_dialog_end = [this](NPCType t) { ended.push_back(t); };
    }
    // Makes a new NPC on each call, even for a type already present. The type is set before Init,
    // and the controller whose state the tests read sits on the same object.
    dialog_starter& npc(NPCType t) {
        platform::object& o = scene.create(std::string(save_enum_name(t)));
        o.add<npc_controller>();
        auto& s = o.add<dialog_starter>();
        s.npc_type = t;
        s.Init(runner, inv, host);
        return s;
    }
    // Writes out the current line and continues past it.
    void read_line() {
        runner.update(0.0f, true);
        runner.ContinueDialog();
    }
};

}  // namespace

TEST(DialogChoice, GraphsFitTheSelectedTask) {
    dialog_world w;
    // Without a task only graphs that name none fit; with one, its own graphs join the general
    // ones and do not replace them.
    EXPECT_EQ(w.runner.fitting_graphs(NPCType::enginer, std::nullopt), std::vector{w.data.graph("any")});
    EXPECT_EQ(w.runner.fitting_graphs(NPCType::enginer, StoryTaskType::planet_scaner),
              (std::vector{w.data.graph("any"), w.data.graph("scan")}));
    EXPECT_TRUE(w.runner.fitting_graphs(NPCType::phone, std::nullopt).empty());
    // Either may run with the task selected.
    w.task = StoryTaskType::planet_scaner;
    std::set<std::string> seen;
    // The pick varies from run to run. If both graphs are equally likely, the chance of 40 runs
    // missing one is 2 * 0.5^40, about two in a million million.
    for (int i = 0; i < 40; ++i) {
        dialog_starter& s = w.npc(NPCType::enginer);
        s.Interact();
        seen.insert(w.runner.temp_dialog_text);
        // Ends the dialog by force, since Interact is ignored while one is running.
        s.graph_owner().Stop();
    }
    EXPECT_EQ(seen, (std::set<std::string>{"hello", "Привет"}));
    // A type without graphs starts nothing.
    w.npc(NPCType::phone).Interact();
    EXPECT_FALSE(w.runner.running());
    EXPECT_FALSE(w.runner.window_shown);
}

// Letter by letter means character by character: a Cyrillic letter is two
// bytes and is never shown cut in half.
TEST(DialogTypewriter, StepsByCharacterAndATouchShowsTheWholeLine) {
    dialog_world w;
    w.task = StoryTaskType::planet_scaner;
    dialog_starter& s = w.npc(NPCType::enginer);
    // A graph set here is used in place of the choice; with this task either graph could otherwise
    // come up.
    s.temp_tree = w.data.graph("scan");
    s.Interact();
    ASSERT_EQ(w.runner.temp_dialog_text, "Привет");
    std::vector<std::string> shown;
    // Six letters need six updates; the state check ends the loop early should the line finish
    // sooner.
    for (int i = 0; i < 6 && w.runner.state == DialogState::actor_talk; ++i) {
        w.runner.update(0.1f, false);
        shown.push_back(w.runner.temp_text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"П", "Пр", "При", "Прив", "Приве", "Привет"}));
    EXPECT_EQ(w.runner.state, DialogState::wait_button);
    EXPECT_TRUE(w.runner.continue_shown);

    // The result is a length in bytes from the given offset: 1, 3 and 4 for whole characters. A
    // lone lead byte of a two-byte character gives 1, so the result never runs past the end of the
    // string.
    EXPECT_EQ(utf8_char_length("a", 0), 1u);
    EXPECT_EQ(utf8_char_length("€", 0), 3u);
    EXPECT_EQ(utf8_char_length("\xF0\x9F\x9A\x80", 0), 4u);
    EXPECT_EQ(utf8_char_length("\xD0", 0), 1u);  // cut short at the end

    // The custom graph ran once; the next dialog chooses again, and a touch
    // mid-line writes it out at once.
    w.runner.ContinueDialog();
    EXPECT_FALSE(w.runner.running());
    EXPECT_EQ(s.temp_tree, nullptr);
    // With no task only "any" fits, so the next line is sure to be "hello".
    w.task.reset();
    s.Interact();
    w.runner.update(0.1f, false);
    EXPECT_EQ(w.runner.temp_text, "h");
    w.runner.update(0.0f, true);
    EXPECT_EQ(w.runner.temp_text, "hello");
    EXPECT_TRUE(w.runner.continue_shown);
}

TEST(DialogRun, AnswersCallOperationsAndTheEndTellsTheTasks) {
    dialog_world w;
    dialog_starter& engineer = w.npc(NPCType::enginer);
    dialog_starter& trader = w.npc(NPCType::celler);
    engineer.Interact();
    EXPECT_TRUE(engineer.is_on_dialog);
    EXPECT_EQ(engineer.owner().get<npc_controller>()->state, NPCState::talk);
    // Interact on another NPC (or again) while a dialog runs is ignored.
    trader.Interact();
    engineer.Interact();
    EXPECT_FALSE(trader.is_on_dialog);
    EXPECT_EQ(w.runner.temp_npc, NPCType::enginer);

    w.read_line();
    ASSERT_TRUE(w.runner.answers_shown);
    ASSERT_EQ(w.runner.answers.size(), 2u);
    // The second half of an answer is the index ChoseAnwer expects; the later calls pass 0 and 1
    // directly.
    w.runner.ChoseAnwer(w.runner.answers[0].second);
    EXPECT_TRUE(w.runner.running());  // the answer reaches the graph next frame
    w.runner.update(0.0f, false);
    EXPECT_FALSE(w.runner.running());
    // A single entry: the ignored Interact calls did not lead to an end of their own.
    EXPECT_EQ(w.ended, std::vector<NPCType>{NPCType::enginer});
    EXPECT_EQ(engineer.owner().get<npc_controller>()->state, NPCState::idle_stay);
    EXPECT_EQ(trader.owner().get<npc_controller>()->state, NPCState::idle_stay);
    BlueprintPlayerTech toxic;
    toxic.target_tech = PlayerTechType::toxic_protection;
    EXPECT_TRUE(w.inv.PlayerHaveBlueprint(toxic));

    // The same gift again: owned already, the alert and no second copy.
    const std::size_t owned = w.save.blueprints_player_tech.size();
    engineer.Interact();
    w.read_line();
    w.runner.ChoseAnwer(0);
    w.runner.update(0.0f, false);
    EXPECT_EQ(w.save.blueprints_player_tech.size(), owned);
    EXPECT_EQ(w.alerts.alerts.back(), AlertType::blueprint_allready_have);

    // The other answer sets a graph for the next dialog only.
    trader.Interact();
    w.read_line();
    w.runner.ChoseAnwer(1);
    w.runner.update(0.0f, false);
    // The custom graph lands on the NPC whose dialog ran, not on others. It need not be listed for
    // that type: celler has only "any".
    EXPECT_EQ(trader.temp_tree, w.data.graph("scan"));
    EXPECT_EQ(engineer.temp_tree, nullptr);
}
