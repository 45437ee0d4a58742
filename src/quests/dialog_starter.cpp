/*
 * Connects world objects to the dialog runner. Interact subscribes, then starts a dialog; the
 * runner's events move the NPC's body between idle and talking, and action nodes come back through
 * call() to the host or the inventory. OnDialogEnd picks the graph for the next talk and drops the
 * subscription. The phone reuses the dialog_starter on its own object, while a shop terminal goes
 * straight to the host. The runner may die first, so it is reached through its lifetime token.
 */
#include "quests/dialog_starter.h"

#include "items/inventory.h"
#include "platform/log.h"

void npc_controller::on_update(float dt) {
    if (state != NPCState::idle_stay) return;
    // The timer runs from 0 to wait_time and starts over; in other states it keeps its value.
    if ((timer += dt) >= wait_time) timer = 0.0f;
}

void npc_controller::StartDialog() {
    // sit is left untouched during the talk, so EndDialog can use it to return to the matching
    // idle state.
    state = sit ? NPCState::sit_talk : NPCState::talk;
    walk = false;
}

void npc_controller::EndDialog() {
    state = sit ? NPCState::sit_idle : NPCState::idle_stay;
}

void dialog_starter::Init(DialogManager& runner, inventory& inv, dialog_host& host) {
    // Done while m_runner still names the old runner, since the key means nothing to the new one.
    // It also means this starter's own end handler will not hear the Stop() below, so is_on_dialog
    // is reset by hand.
    unsubscribe();
    // The events belong to the runner and dangle once it is gone; Stop() would call through them.
    if (!runner_alive()) m_owner.events = nullptr;  // a graph left by an earlier runner
    m_owner.Stop();
    is_on_dialog = false;
    m_runner = &runner;
    m_runner_alive = runner.lifetime();
    m_inv = &inv;
    m_host = &host;
    m_owner.on_action = [this](const dialog_node& n) { call(n); };
}

void dialog_starter::Interact() {
    DialogManager* r = runner();
    if (!r || r->running()) return;
    unsubscribe();
    DialogManager::handlers h;
    h.dialog_start = [this](dialog_starter* s) { OnDialogStart(s); };
    h.dialog_end = [this](dialog_starter* s) { OnDialogEnd(s); };
    h.start_talk = [this] {
        if (npc_controller* n = is_on_dialog ? owner().get<npc_controller>() : nullptr) n->StartTalk();
    };
    h.end_talk = [this] {
        if (npc_controller* n = is_on_dialog ? owner().get<npc_controller>() : nullptr) n->EndTalk();
    };
    // Subscribed before the start, because dialog_start and the first start_talk are raised inside
    // StartDialog. The key must be stored by then too: a graph that ends at once reaches
    // OnDialogEnd, which unsubscribes with it.
    m_key = r->Subscribe(std::move(h));
    if (!r->StartDialog(m_owner, npc_type, temp_tree, this)) {
        platform::log_info(platform::cat("dialog: no graph fits ", save_enum_name(npc_type), " now"));
        unsubscribe();
    }
}

void dialog_starter::OnDialogStart(dialog_starter* s) {
    // The runner tells every subscriber about every dialog, so others' dialogs are filtered out
    // here.
    if (s != this) return;
    is_on_dialog = true;
    if (npc_controller* n = owner().get<npc_controller>()) n->StartDialog();
}

void dialog_starter::OnDialogEnd(dialog_starter* s) {
    // If dialog A sets B, B moves to temp_tree as A ends and runs at the next Interact. When B
    // ends without setting another, temp_tree becomes null and the runner chooses again.
    if (s != this) return;
    // A graph set during this dialog is the next one; the one just run is used up.
    temp_tree = m_custom_next;
    m_custom_next = nullptr;
    is_on_dialog = false;
    if (npc_controller* n = owner().get<npc_controller>()) n->EndDialog();
    unsubscribe();
}

void dialog_starter::unsubscribe() {
    if (DialogManager* r = runner(); r && m_key) r->Unsubscribe(m_key);
    m_key = 0;
}

void dialog_starter::on_destroy() {
    if (!runner_alive()) m_owner.events = nullptr;
    // Stopped while still subscribed, so a running dialog closes its window and reaches
    // OnDialogEnd. That already unsubscribes, and the call below then finds m_key at 0.
    m_owner.Stop();
    unsubscribe();
}

std::shared_ptr<InventoryData> dialog_starter::stock() {
    // Kept after the first call, so later visits open the same shared stock. Without a host the
    // result is null and the next call tries again.
    if (!m_stock && m_host) m_stock = m_host->MakeTraderStock();
    return m_stock;
}

void dialog_starter::call(const dialog_node& n) {
    // The loader stored the number from the enumeration that belongs to the op, so the casts below
    // must name the same enumeration as the op's entry in k_ops.
    const std::int32_t a = n.arg;
    switch (n.op) {
        case dialog_op::OpenTechTree:
            OpenTechTree();
            break;
        case dialog_op::OpenBuildingBlueprunts:
            OpenBuildingBlueprunts();
            break;
        case dialog_op::OpenItemsShop:
            OpenItemsShop();
            break;
        case dialog_op::ActivateQuest:
            ActivateQuest(static_cast<StoryTaskType>(a));
            break;
        case dialog_op::GetPlayerTechBlueprint:
            GetPlayerTechBlueprint(static_cast<PlayerTechType>(a));
            break;
        case dialog_op::GetToolTechBlueprint:
            GetToolTechBlueprint(static_cast<ToolTechType>(a));
            break;
        case dialog_op::GetShipTechBlueprint:
            GetShipTechBlueprint(static_cast<SpaceshipTechType>(a));
            break;
        case dialog_op::GetVehicleTechBlueprint:
            GetVehicleTechBlueprint(static_cast<VehicleTechType>(a));
            break;
        case dialog_op::GetShipBlockBlueprint:
            GetShipBlockBlueprint(static_cast<ShipBlockType>(a));
            break;
        case dialog_op::GetBaseBlockBlueprint:
            GetBaseBlockBlueprint(static_cast<BaseBlockType>(a));
            break;
        case dialog_op::SetCustomDialog:
            // Resolved by name among the graphs the runner was built with.
            SetCustomDialog(runner() ? runner()->graph(n.graph) : nullptr);
            break;
    }
}

void dialog_starter::OpenBuildingBlueprunts() {
    if (m_host) m_host->OpenBuildingTree();
}
void dialog_starter::OpenTechTree() {
    if (m_host) m_host->OpenTechTree();
}
void dialog_starter::OpenItemsShop() {
    if (m_host) m_host->OpenItemsShop(stock());
}
void dialog_starter::ActivateQuest(StoryTaskType t) {
    if (m_host) m_host->ActivateQuest(t);
}
void dialog_starter::GetShipBlockBlueprint(ShipBlockType t) {
    if (m_host) m_host->AddSpaceshipBlockBlueprint(t);
}
void dialog_starter::GetBaseBlockBlueprint(BaseBlockType t) {
    if (m_host) m_host->AddBaseBlockBlueprint(t);
}

namespace {
// Shared by the tech blueprints, whose types all have a target_tech field. Block blueprints do not
// come here; they go through the host.
template <class Bp, class E>
void give(inventory* inv, E type) {
    if (!inv) return;
    Bp bp;
    bp.target_tech = type;
    inv->AddBluprint(bp, true);
}
}  // namespace

void dialog_starter::GetPlayerTechBlueprint(PlayerTechType t) {
    give<BlueprintPlayerTech>(m_inv, t);
}
void dialog_starter::GetToolTechBlueprint(ToolTechType t) {
    give<BlueprintToolTech>(m_inv, t);
}
void dialog_starter::GetShipTechBlueprint(SpaceshipTechType t) {
    give<BlueprintSpaceshipTech>(m_inv, t);
}
void dialog_starter::GetVehicleTechBlueprint(VehicleTechType t) {
    give<BlueprintVehicleTech>(m_inv, t);
}

void phone_controller::StartCalling(NPCType t, const dialog_graph* graph) {
    dialog_starter* s = owner().get<dialog_starter>();
    if (!s) return;
    // Nothing is started yet: the caller and graph wait in the starter until AnswerToCall
    // interacts with it. A null graph leaves the choice to the runner, and a second call replaces
    // the first.
    s->npc_type = t;
    s->temp_tree = graph;
    ringing = true;
    if (show_call_panel) show_call_panel(true);
}

void phone_controller::AnswerToCall() {
    if (!ringing) return;
    ringing = false;
    if (show_call_panel) show_call_panel(false);
    if (dialog_starter* s = owner().get<dialog_starter>()) s->Interact();
}

void phone_controller::CancelCall() {
    ringing = false;
    if (show_call_panel) show_call_panel(false);
}

void items_shop_obj::Interact() {
    // The same stock object is handed over on each use, so what was changed in it is still changed
    // next time.
    if (m_host) m_host->OpenItemsShop(m_stock);
}
