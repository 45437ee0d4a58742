// The texts of tasks and their steps, in the player's language.
#include "items/inventory.h"
#include "platform/log.h"
#include "quests/task_manager.h"
#include "texts/localizator.h"

namespace {

// Goes by the record's class, not by action_type, so creating and fuelling the same tech give the
// same name. Go-there and custom steps name no item or NPC and yield an empty string.
std::string target_name(const localizator& t, const TaskAction& a) {
    // The kind has to go with the number, because the number alone does not say which enum it came
    // from.
    auto ref = [](item_kind k, auto e) { return item_ref{k, static_cast<std::int32_t>(e)}; };
    if (const auto* c = dynamic_cast<const CreateItem*>(&a))
        return item_name(t, ref(item_kind::raw_material, c->item_type));
    if (const auto* c = dynamic_cast<const CollectRawMaterial*>(&a))
        return item_name(t, ref(item_kind::raw_material, c->material_type));
    if (const auto* c = dynamic_cast<const CreatePlayerTech*>(&a))
        return item_name(t, ref(item_kind::player_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const CreateShipTech*>(&a))
        return item_name(t, ref(item_kind::ship_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const CreateToolTech*>(&a))
        return item_name(t, ref(item_kind::tool_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const CreateVehicleTech*>(&a))
        return item_name(t, ref(item_kind::vehicle_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelPlayerTech*>(&a))
        return item_name(t, ref(item_kind::player_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelShipTech*>(&a))
        return item_name(t, ref(item_kind::ship_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelToolTech*>(&a))
        return item_name(t, ref(item_kind::tool_tech, c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelVehicleTech*>(&a))
        return item_name(t, ref(item_kind::vehicle_tech, c->tech_type));
    // Terminal steps hold the same record as talks and are therefore named by their npc_type as
    // well.
    if (const auto* c = dynamic_cast<const TalkWithNPC*>(&a)) return std::string(t.GetNPCName(c->npc_type));
    return {};
}

}  // namespace

// Built anew on each call, so the line follows the current language and stock. A missing entry
// shows k_missing_text in place of a title and does not fail.
std::string task_manager::action_text(const TaskAction& a) const {
    if (!m_texts) return {};
    const localizator& t = *m_texts;
    // Go-there steps are looked up by place_type, so they are handled before the action_type
    // lookup, which would give the same text for all of them.
    if (const auto* g = dynamic_cast<const GoThereAction*>(&a)) {
        const GoThereActionText* gt = t.GetGoThereActionText(g->place_type);
        return gt ? platform::cat(gt->text, "\n", gt->description) : std::string(localizator::k_missing_text);
    }
    const TaskActionText* at = t.GetTaskActionText(a.action_type);
    const std::string name = at ? at->action_name : std::string(localizator::k_missing_text);
    std::string text = at ? at->text : std::string();
    const std::string target = target_name(t, a);
    switch (a.action_type) {
        // The target appears in both lines: name "Craft", text "Make a" and target "Pump" give
        // "Craft Pump" above "Make a Pump".
        case ActionType::create_item:
        case ActionType::create_player_tech:
        case ActionType::create_ship_tech:
        case ActionType::create_tool_tech:
        case ActionType::create_vehicle_tech:
            return platform::cat(name, " ", target, "\n", text, " ", target);
        case ActionType::full_fuel_ship_tech:
        case ActionType::full_fuel_player_tech:
        case ActionType::full_fuel_tool_tech:
        case ActionType::full_fuel_vehicle_tech:
        case ActionType::talk:
        case ActionType::activate_terminal:
            return platform::cat(name, " ", target, "\n", text);
        case ActionType::collect: {
            const auto* c = dynamic_cast<const CollectRawMaterial*>(&a);
            // The same count that the check in ready() uses, so the line and the step's state
            // agree. It is not capped: 70 held for a count of 50 reads "70/50".
            const std::int32_t held = c ? m_inv.FindRawMaterialCount(c->material_type, 0, false) : 0;
            const std::string desc =
                c ? item_description(
                        t, item_ref{item_kind::raw_material, static_cast<std::int32_t>(c->material_type)})
                  : std::string();
            return platform::cat(name, " ", target, ": ", held, "/", a.count, "\n", desc);
        }
        // The base and infinity steps show their text alone, without the action's name. A go-there
        // step reaches this point only if its record is not a GoThereAction.
        case ActionType::go_there:
        case ActionType::build_new_base:
        case ActionType::expand_base:
        case ActionType::infinity_space:
            break;
    }
    return text;
}

std::string task_manager::task_name(const SavedTask& task) const {
    if (!m_texts) return {};
    const localizator& t = *m_texts;
    // A typed task takes its name from its own entry, whatever its steps are.
    if (task.task_type != StoryTaskType::none) {
        const TaskText* tt = t.GetTaskText(task.task_type);
        return tt ? tt->task_name : std::string(localizator::k_missing_text);
    }
    // A task without a story identity is named after its last step.
    if (task.actions.empty() || !task.actions.back()) return std::string(localizator::k_missing_text);
    // This is also the step that completes the task in CheckTaskActions. Inserted system steps go
    // in front of it, so the name does not change during a trip.
    const TaskAction& last = *task.actions.back();
    if (const auto* g = dynamic_cast<const GoThereAction*>(&last)) {
        const GoThereActionText* gt = t.GetGoThereActionText(g->place_type);
        return gt ? gt->text : std::string(localizator::k_missing_text);
    }
    const TaskActionText* at = t.GetTaskActionText(last.action_type);
    std::string name =
        platform::cat(at ? at->action_name : localizator::k_missing_text, " ", target_name(t, last));
    // A collecting task also gets the material's description, but no held count: the banners store
    // this string once, and a number in it would go stale.
    if (const auto* c = dynamic_cast<const CollectRawMaterial*>(&last))
        name += platform::cat(
            " ", item_description(
                     t, item_ref{item_kind::raw_material, static_cast<std::int32_t>(c->material_type)}));
    return name;
}

std::string task_manager::task_description(const SavedTask& task) const {
    if (!m_texts) return {};
    // A task without a type has no text entry to look up, so its name serves as the description
    // too.
    if (task.task_type == StoryTaskType::none) return task_name(task);
    const TaskText* tt = m_texts->GetTaskText(task.task_type);
    return tt ? tt->text : std::string(localizator::k_missing_text);
}
