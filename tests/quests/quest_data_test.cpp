/*
 * Checks the shipped quest data against the texts and the universe data, then feeds the parser
 * small broken documents and compares its messages. The first test collects sets of NPC types that
 * have graphs, of place kinds and of NPC types that stand somewhere. It walks the tasks against
 * those sets, and then goes through dialogs, calls and tasks once for each language. The checks
 * inside these walks are expectations, so one run goes on to report further gaps after the first.
 */
#include <gtest/gtest.h>

#include <set>

#include "quests_fixture.h"
#include "universe/system_data.h"

namespace {

// The pointers lead into the passed data, which has to outlive the result.
std::vector<const GlobalTask*> every_task(const story_quests_data& s) {
    std::vector<const GlobalTask*> out{&s.infinity_space_quest};
    for (const auto& t : s.story_tasks) out.push_back(&t);
    for (const auto& t : s.customs_tasks) out.push_back(&t);
    return out;
}

}  // namespace

// Materials, techs and blueprints are checked by the loader itself against
// the catalogue; here what lies in other modules' data: every NPC a task or
// a call names has graphs and a name, every place kind exists in the
// generator, every line code of a graph has a text in every language for
// each NPC type that runs it, and every task and step kind has its texts.
TEST(QuestData, EverythingNamedExistsInTheCatalogueTextsAndWorld) {
    const quest_data& q = shipped_quests();
    const localizator_start texts =
        start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    // The texts and the universe data are needed by everything below, so a failed load ends the
    // test here.
    ASSERT_TRUE(texts.texts);
    const universe_data universe = load_universe_data(universe_data_folder());
    ASSERT_TRUE(universe.errors.empty());
    // A fixed count: adding or removing a story task means changing it here too.
    EXPECT_EQ(q.story.story_tasks.size(), 5u);

    std::set<NPCType> with_graphs;
    // A type listed with an empty set of dialogs counts as having none.
    for (const AllDialogs& a : q.dialogs)
        if (!a.dialogs.empty()) with_graphs.insert(a.npc_type);
    std::set<PlanetObjectType> places;
    for (const auto& p : universe.generator.planet_objects) places.insert(p.object_type);
    std::set<NPCType> standing;  // on stations and at places
    for (const auto& s : universe.generator.station_templates) standing.insert(s.npcs.begin(), s.npcs.end());
    // The place must be a kind the generator knows, or its NPCs would have nowhere to appear. They
    // are added to the standing ones either way, so their dialogs and names are still checked.
    for (const auto& [place, npcs] : q.place_npcs) {
        EXPECT_TRUE(places.contains(place)) << save_enum_name(place);
        standing.insert(npcs.begin(), npcs.end());
    }
    // The phone is added by hand, as it need not be on a station or at a place. Tasks may then
    // name it, and it too must have graphs and a name.
    standing.insert(NPCType::phone);
    for (NPCType npc : standing)
        EXPECT_TRUE(with_graphs.contains(npc)) << save_enum_name(npc) << " has no dialog";

    for (const GlobalTask* t : every_task(q.story)) {
        for (const ActionConteiner& c : t->actions) {
            // Both kinds of step depend on an NPC, which must have something to say and also be
            // found somewhere.
            if (c.action_type == ActionType::talk || c.action_type == ActionType::activate_terminal) {
                EXPECT_TRUE(with_graphs.contains(c.npc_type)) << save_enum_name(c.npc_type);
                EXPECT_TRUE(standing.contains(c.npc_type)) << save_enum_name(c.npc_type) << " stands nowhere";
                // An empty name refers to no graph, so there is nothing to look up.
                if (!c.dialog_name.empty()) {
                    EXPECT_TRUE(q.graph(c.dialog_name)) << c.dialog_name;
                }
            }
            if (c.action_type == ActionType::go_there &&
                c.go_there_type == GoThereActionType::planet_object) {
                EXPECT_TRUE(places.contains(c.planet_object)) << save_enum_name(c.planet_object);
            }
        }
    }

    for (const Localisation& lang : texts.texts->localisations()) {
        // Holds this one language alone, so a text present in another language cannot hide a gap
        // in this one.
        const localizator one({lang}, language_setting{false, lang.lang}, {});
        auto has_line = [&](NPCType npc, const std::string& code) {
            return one.GetDialogText(npc, code) != localizator::k_missing_dialog;
        };
        for (const AllDialogs& a : q.dialogs)
            for (const DialogData& d : a.dialogs)
                for (const dialog_node& n : d.dialog->nodes) {
                    // Not each node speaks: action and end nodes have no line, and a choice keeps
                    // its lines in its options.
                    if (!n.line.empty()) {
                        EXPECT_TRUE(has_line(a.npc_type, n.line))
                            << lang.lang << " " << d.dialog->name << ": " << n.line;
                    }
                    for (const dialog_option& o : n.options)
                        EXPECT_TRUE(has_line(a.npc_type, o.line))
                            << lang.lang << " " << d.dialog->name << ": " << o.line;
                }
        for (const phone_call& c : q.calls)
            for (const dialog_node& n : c.graph->nodes)
                if (!n.line.empty()) {
                    EXPECT_TRUE(has_line(c.npc_type, n.line)) << c.graph->name;
                }
        for (const GlobalTask* t : every_task(q.story)) {
            EXPECT_TRUE(one.GetTaskText(t->story_task)) << lang.lang << " " << save_enum_name(t->story_task);
            for (const ActionConteiner& c : t->actions) {
                EXPECT_TRUE(one.GetTaskActionText(c.action_type)) << lang.lang;
                if (c.action_type == ActionType::go_there) {
                    EXPECT_TRUE(one.GetGoThereActionText(c.go_there_type));
                }
            }
        }
        for (NPCType npc : standing) EXPECT_NE(one.GetNPCName(npc), localizator::k_missing_npc) << lang.lang;
    }
}

TEST(QuestData, ProblemsNameFileLineRecordAndField) {
    // The valid halves. Each row breaks only one of the two documents, so the first error has to
    // come from that one.
    const std::string tasks_ok =
        R"({"infinity_space_quest": {"story_task": "ifinity_space", "actions": [{"action_type": "infinity_space"}]},
 "story_tasks": []})";
    const std::string dialogs_ok = R"({"graphs": {}, "dialogs": []})";
    struct row {
        std::string tasks, dialogs, expected;
    };
    // The line breaks inside the raw strings are part of the test, because the expected messages
    // contain line numbers. In the 'Explode' row the bad node is on the third line and is the
    // second in its graph, hence "dialogs.json:3" and "g[1]".
    const row rows[] = {
        {R"({"infinity_space_quest": {"story_task": "ifinity_space", "actions": [
  {"action_type": "collect"}]}, "story_tasks": []})",
         dialogs_ok, "tasks.json:2: record 'infinity_space_quest/actions[0]': raw_mat: required by collect"},
        {R"({"infinity_space_quest": {"story_task": "ifinity_space", "actions": [
  {"action_type": "create_ship_tech", "ship_tech": "warp_drive"}]}, "story_tasks": []})",
         dialogs_ok,
         "tasks.json:2: record 'infinity_space_quest/actions[0]': ship_tech: 'warp_drive' is not a"},
        {R"({"infinity_space_quest": {"story_task": "ifinity_space", "actions": [
  {"action_type": "create_item", "raw_mat": "iron"}]}, "story_tasks": []})",
         dialogs_ok,
         "tasks.json:2: record 'infinity_space_quest/actions[0]': raw_mat: no blueprint makes it"},
        {tasks_ok, R"({"graphs": {"g": [
  {"type": "action", "call": "GetShipTechBlueprint", "arg": "blaster"},
  {"type": "action", "call": "Explode"}]}, "dialogs": []})",
         "dialogs.json:3: record 'graphs/g[1]': call: 'Explode' is not an NPC operation"},
        {tasks_ok, R"({"graphs": {"g": [
  {"type": "say", "line": "x", "next": "nowhere"}]}, "dialogs": []})",
         "dialogs.json:2: record 'graphs/g[0]': next: no node 'nowhere'"},
        {tasks_ok, R"({"graphs": {}, "dialogs": [
  {"npc_type": "enginer", "dialogs": [{"graph": "missing"}]}]})",
         "dialogs.json:2: record 'dialogs[0]/dialogs[0]': graph: no graph 'missing'"},
    };
    for (const row& r : rows) {
        const quest_load_result q =
            parse_quest_data(r.tasks, "tasks.json", r.dialogs, "dialogs.json", shipped_catalogue());
        // Guards the front() below, which is undefined on an empty vector.
        ASSERT_FALSE(q.errors.empty()) << r.expected;
        // Only the beginning has to match, so an expected text may stop early, as the 'warp_drive'
        // row does at "is not a". Errors after the first are not compared.
        EXPECT_TRUE(q.errors.front().starts_with(r.expected))
            << q.errors.front() << "\nexpected " << r.expected;
    }
}
