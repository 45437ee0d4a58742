#pragma once
// The controller's side of the quests: it owns the task manager, the story
// order, the dialog runner and the phone for the live save, and answers
// their questions about the world (places, searches, trackers, music,
// unlocks) and the NPCs' operations (trees, shops, custom tasks) from the
// controller's parts. Rebuilt whenever the live save or its inventory model
// is. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "quests/dialog_manager.h"
#include "quests/dialog_starter.h"
#include "quests/quest_world.h"
#include "quests/story_quests.h"
#include "quests/task_manager.h"

class main_gui;
class inventory;

class quest_bridge final : public quest_world, public dialog_host {
public:
    quest_bridge(main_gui& mg, const quest_data& data, GameSave& save, inventory& inv);
    ~quest_bridge() override;
    quest_bridge(const quest_bridge&) = delete;
    quest_bridge& operator=(const quest_bridge&) = delete;

    bool built_for(const GameSave* save, const inventory* inv) const {
        return save == m_save && inv == m_inv;
    }

    task_manager tasks;
    story_quests story;
    DialogManager dialogs;
    platform::weak<phone_controller> phone;

    // Dialog starters on every character of the loaded system (station
    // crews, the people and terminals of special places) and the phone.
    void HookTalkers();
    void update(float dt, bool any_press);

    // quest_world
    std::optional<quest_object> system_station() override;
    std::optional<std::string> ship_station_id() override;
    std::optional<quest_object> find_planet_object(PlanetObjectType t) override;
    std::optional<std::string> player_place_id() override;
    std::optional<quest_object> nearest_npc(NPCType t) override;
    bool system_has_material(RawMaterialType t) override;
    std::optional<quest_route> FindAnySystem() override;
    std::optional<quest_route> FindNPCInSpace(NPCType t) override;
    std::optional<quest_route> FindRawMatInSpace(RawMaterialType t) override;
    void CreateTaskTracker(const platform::weak<platform::object>& target) override;
    void ClearMissionTracker() override;
    void PlayMisic(MusicType t) override;
    void AddBaseBlockBlueprint(BaseBlockType t) override;
    void AddSpaceshipBlockBlueprint(ShipBlockType t) override;

    // dialog_host
    void OpenTechTree() override;
    void OpenBuildingTree() override;
    void OpenItemsShop(std::shared_ptr<InventoryData> stock) override;
    void ActivateQuest(StoryTaskType t) override;
    std::shared_ptr<InventoryData> MakeTraderStock() override;

private:
    void hook(platform::object& o, NPCType t, bool body);
    void ring_for(StoryTaskType t);

    main_gui& m_mg;
    const quest_data& m_data;
    const GameSave* m_save;
    const inventory* m_inv;
    inventory& m_inventory;
};
