#pragma once
// The authored quest content: the task definitions (the story chain, the
// tasks NPCs start and the endless one), the dialogue graphs and the dialog
// catalogue that says which graphs each NPC type may run, and the calls the
// phone makes. Loaded from data/quests/tasks.json and dialogs.json, checked
// against the catalogue and the enumerations; every problem is one line
// "file:line: record 'id': field: what". Read-only after loading.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quests/dialog_graph.h"
#include "save/save_records.h"

struct item_catalogue;

// One step of a task definition; the fields the action type needs.
struct ActionConteiner {
    ActionType action_type = ActionType::create_item;
    std::int32_t count = 1;
    RawMaterialType raw_mat = RawMaterialType::beryllium;
    PlayerTechType player_tech = PlayerTechType::none;
    SpaceshipTechType ship_tech = SpaceshipTechType::blaster;
    ToolTechType tool_tech = ToolTechType::crafter;
    VehicleTechType vehicle_tech = VehicleTechType::scaner;
    std::string place_id;
    NPCType npc_type = NPCType::enginer;
    std::string dialog_name;
    GoThereActionType go_there_type = GoThereActionType::planet;
    PlanetObjectType planet_object = PlanetObjectType::bulding;
};

struct GlobalTask {
    StoryTaskType story_task = StoryTaskType::none;
    std::vector<ActionConteiner> actions;
    std::vector<TaskReward> rewards;  // granted when the task is finished
};

struct story_quests_data {
    GlobalTask infinity_space_quest;
    std::vector<GlobalTask> story_tasks;    // the story chain, in order
    std::vector<GlobalTask> customs_tasks;  // started by NPCs (ActivateQuest)
};

struct DialogData {
    StoryTaskType task_type = StoryTaskType::none;  // none: fits any time
    const dialog_graph* dialog = nullptr;
};

struct AllDialogs {
    NPCType npc_type = NPCType::enginer;
    std::vector<DialogData> dialogs;
};

// The phone rings with `graph` when a task of `task_type` is given.
struct phone_call {
    StoryTaskType task_type = StoryTaskType::none;
    NPCType npc_type = NPCType::phone;
    const dialog_graph* graph = nullptr;
};

struct quest_data {
    story_quests_data story;
    // Graphs by name; the catalogue and calls point into it, so it is never
    // resized after loading.
    std::vector<std::unique_ptr<dialog_graph>> graphs;
    std::vector<AllDialogs> dialogs;
    std::vector<phone_call> calls;
    // Who stands at the special places of each kind, in the place's slots.
    std::vector<std::pair<PlanetObjectType, std::vector<NPCType>>> place_npcs;
    float text_speed = 0.03f;  // seconds per written character

    const dialog_graph* graph(std::string_view name) const;
};

struct quest_load_result {
    quest_data data;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// `folder` holds tasks.json and dialogs.json. Tech and blueprint targets
// are checked against `catalogue`.
quest_load_result load_quest_data(const std::filesystem::path& folder, const item_catalogue& catalogue);
quest_load_result parse_quest_data(std::string_view tasks_text, std::string_view tasks_file,
                                   std::string_view dialogs_text, std::string_view dialogs_file,
                                   const item_catalogue& catalogue);
std::filesystem::path shipped_quest_folder();
