#pragma once
// The components of the world's talkers: dialog_starter on every NPC,
// terminal and the phone (the player's Interact starts its dialog, and the
// graph's action nodes call its operations), npc_controller for the ones
// with a body (their talk and sit states), and phone_controller for calls.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "items/shop.h"
#include "platform/scene.h"
#include "quests/dialog_graph.h"
#include "quests/dialog_manager.h"
#include "save/interaction.h"
#include "save/save_records.h"

class inventory;

// What the NPCs' operations reach in the game; the controller implements it.
class dialog_host {
public:
    virtual ~dialog_host() = default;
    virtual void OpenTechTree() = 0;
    virtual void OpenBuildingTree() = 0;
    virtual void OpenItemsShop(std::shared_ptr<InventoryData> stock) = 0;
    virtual void ActivateQuest(StoryTaskType t) = 0;
    virtual void AddBaseBlockBlueprint(BaseBlockType t) = 0;
    virtual void AddSpaceshipBlockBlueprint(ShipBlockType t) = 0;
    // A trader's stock, made once from the loaded system's minerals.
    virtual std::shared_ptr<InventoryData> MakeTraderStock() = 0;
};

enum class NPCState : std::int32_t { idle_stay, walk, talk, sit_idle, sit_talk };

class npc_controller final : public platform::component {
public:
    float wait_time = 10.0f;
    bool start_sit = false;
    NPCState state = NPCState::idle_stay;
    float timer = 0.0f;
    // The animator's parameters.
    bool sit = false, walk = false, talk = false;

    void on_create() override { sit = start_sit; }
    void on_update(float dt) override;
    void StartDialog();
    void EndDialog();
    void StartTalk() { talk = true; }
    void EndTalk() { talk = false; }
};

class dialog_starter final : public platform::component, public Iinteractable {
public:
    NPCType npc_type = NPCType::enginer;
    const dialog_graph* temp_tree = nullptr;  // runs next instead of a chosen graph, once
    bool is_on_dialog = false;
    bool is_trader = false;  // carries a stock (opened by OpenItemsShop)

    void Init(DialogManager& runner, inventory& inv, dialog_host& host);
    // Starts a dialog; ignored while any dialog runs.
    void Interact() override;

    // The graphs' operations.
    void SetCustomDialog(const dialog_graph* g) { m_custom_next = g; }
    void OpenBuildingBlueprunts();
    void OpenTechTree();
    void OpenItemsShop();
    void ActivateQuest(StoryTaskType t);
    void GetPlayerTechBlueprint(PlayerTechType t);
    void GetToolTechBlueprint(ToolTechType t);
    void GetShipTechBlueprint(SpaceshipTechType t);
    void GetVehicleTechBlueprint(VehicleTechType t);
    void GetShipBlockBlueprint(ShipBlockType t);
    void GetBaseBlockBlueprint(BaseBlockType t);

    dialog_graph_owner& graph_owner() { return m_owner; }
    // The trader's stock, generated on first use.
    std::shared_ptr<InventoryData> stock();
    void on_destroy() override;

private:
    void call(const dialog_node& n);
    void OnDialogStart(dialog_starter* s);
    void OnDialogEnd(dialog_starter* s);
    void unsubscribe();

    dialog_graph_owner m_owner;
    bool runner_alive() const { return m_runner && !m_runner_alive.expired(); }
    DialogManager* runner() const { return m_runner_alive.expired() ? nullptr : m_runner; }

    DialogManager* m_runner = nullptr;
    std::weak_ptr<const bool> m_runner_alive;
    inventory* m_inv = nullptr;
    dialog_host* m_host = nullptr;
    const dialog_graph* m_custom_next = nullptr;  // set during a dialog for the next one
    std::shared_ptr<InventoryData> m_stock;
    int m_key = 0;
};

// A shop terminal: a small fixed stock (20 iron, 20 steel) opened when the
// player uses it; the stock lives as long as the terminal.
class items_shop_obj final : public platform::component, public Iinteractable {
public:
    void Init(dialog_host& host) { m_host = &host; }
    void Interact() override;
    const std::shared_ptr<InventoryData>& stock() const { return m_stock; }

private:
    dialog_host* m_host = nullptr;
    std::shared_ptr<InventoryData> m_stock = make_terminal_stock();
};

// The phone: a call sets who is calling and the graph, and asks the
// controller to show the call panel; answering starts the dialog.
class phone_controller final : public platform::component {
public:
    std::function<void(bool ringing)> show_call_panel;
    bool ringing = false;

    void StartCalling(NPCType t, const dialog_graph* graph);
    void AnswerToCall();
    void CancelCall();
};
