// The once-a-second task check over a busy save (30 tasks of 4 steps, two
// inventories of 40 stacks each), and the dialog runner's frame while it
// writes a line. Both run on the main thread inside a frame.

#include <benchmark/benchmark.h>

#include "fakes/recording_alerts.h"
#include "fakes/recording_currencies.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "quests/dialog_manager.h"
#include "quests/task_manager.h"

namespace {

// Times the task manager and the dialog runner over data built in memory. null_world stands in for
// the game world: lookups find nothing, commands do nothing, and only the material question is
// answered with yes. The task benchmark fills the save before constructing the inventory and
// manager that work on it, then checks the same unfinished tasks again and again. The dialog
// benchmark keeps one line cycling through a graph that has no end.
struct null_world final : quest_world {
    std::optional<quest_object> system_station() override { return std::nullopt; }
    std::optional<std::string> ship_station_id() override { return std::nullopt; }
    std::optional<quest_object> find_planet_object(PlanetObjectType) override { return std::nullopt; }
    std::optional<std::string> player_place_id() override { return std::nullopt; }
    std::optional<quest_object> nearest_npc(NPCType) override { return std::nullopt; }
    bool system_has_material(RawMaterialType) override { return true; }
    std::optional<quest_route> FindAnySystem() override { return std::nullopt; }
    std::optional<quest_route> FindNPCInSpace(NPCType) override { return std::nullopt; }
    std::optional<quest_route> FindRawMatInSpace(RawMaterialType) override { return std::nullopt; }
    void CreateTaskTracker(const platform::weak<platform::object>&) override {}
    void ClearMissionTracker() override {}
    void PlayMisic(MusicType) override {}
    void AddBaseBlockBlueprint(BaseBlockType) override {}
    void AddSpaceshipBlockBlueprint(ShipBlockType) override {}
};

// Loaded on the first call and kept until the program ends, so the inventory can hold the returned
// reference.
const item_catalogue& catalogue() {
    static const catalogue_load_result loaded = load_catalogue(shipped_catalogue_path());
    return loaded.catalogue;
}

void BM_TaskCheckOf30Tasks(benchmark::State& state) {
    GameSave save;
    recording_alerts alerts;
    recording_currencies money{save};
    ship_at_hand ships;
    for (InventoryType t : {InventoryType::player, InventoryType::ship}) {
        auto inv = std::make_shared<InventoryData>();
        inv->inventory_type = t;
        inv->max_inventory_cells = 40;
        for (int i = 0; i < 40; ++i) {
            auto r = std::make_shared<Raw_material>();
            // Forty stacks over 30 types: types 0 to 9 appear twice, giving 10 units in one
            // inventory, and the others once, giving 5. Over both inventories that is at most 20,
            // far from the 1000 a step asks for.
            r->raw_material_type = static_cast<RawMaterialType>(i % 30);
            r->count = 5;
            // Each stack has its own cell, 0 to 39, which fills the inventory to its limit.
            r->addres = i;
            inv->inventory.push_back(r);
        }
        save.inventorys.push_back(inv);
    }
    // The loop adds the ship's inventory last, so back() is that one. The save keeps ownership;
    // this is a plain pointer into it.
    ships.ship = save.inventorys.back().get();
    inventory inv(save, catalogue(), alerts, ships);
    null_world world;
    task_manager tasks(save, inv, money, world, nullptr);
    tasks.Init();
    // Types repeat across the 30, which AddTask refuses: each is given alone and kept.
    std::vector<std::shared_ptr<SavedTask>> kept;
    for (int i = 0; i < 30; ++i) {
        GlobalTask t;
        // Only eight different types: task 8 has the same type as task 0.
        t.story_task = static_cast<StoryTaskType>(i % 8);
        for (ActionType a : {ActionType::collect, ActionType::create_item, ActionType::create_ship_tech,
                             ActionType::full_fuel_ship_tech}) {
            ActionConteiner c;
            c.action_type = a;
            c.raw_mat = static_cast<RawMaterialType>(i % 30);
            c.count = 1000;  // never done: every step is read each time
            t.actions.push_back(c);
        }
        // With the list empty there is no earlier task of the same type to clash with, and back()
        // below is the task just added. Taking it relies on AddTask having accepted the task.
        save.current_tasks.clear();
        tasks.AddTask(t, false);
        kept.push_back(save.current_tasks.back());
    }
    // Puts the 30 tasks back together, 120 steps in total, before the timing starts.
    save.current_tasks = kept;
    for (auto _ : state) {
        tasks.CheckTaskActions();
        benchmark::DoNotOptimize(save.current_tasks.front()->actions.front()->is_ready);
    }
}
BENCHMARK(BM_TaskCheckOf30Tasks);

void BM_DialogFrameWritingALine(benchmark::State& state) {
    quest_data data;
    auto g = std::make_unique<dialog_graph>();
    g->name = std::string("g");  // a literal assignment trips a false -Wrestrict in GCC 12
    dialog_node say;
    say.kind = dialog_node_kind::say;
    // The last letter takes two bytes in UTF-8, so the line has 401 characters in 402 bytes and
    // the two counts cannot be mixed up unnoticed.
    say.line = std::string(400, 'a') + "Ж";
    // Index 0 is this same node, so continuing starts the line again and the dialog never runs
    // out.
    say.next = 0;
    g->nodes.push_back(say);
    data.graphs.push_back(std::move(g));
    DialogManager runner(data, nullptr);
    runner.text_speed = 0.0f;
    dialog_graph_owner owner;
    // g was moved from above, so the graph is reached through data, which owns it and is declared
    // before the runner and so outlives it.
    runner.StartDialog(owner, NPCType::enginer, data.graphs.front().get(), nullptr);
    for (auto _ : state) {
        runner.update(1.0f / 30.0f, false);
        // Continuing as soon as the line allows it keeps the loop writing text instead of idling
        // on a finished line.
        if (runner.continue_shown) runner.ContinueDialog();  // the graph loops on its one line
    }
}
BENCHMARK(BM_DialogFrameWritingALine);

}  // namespace
