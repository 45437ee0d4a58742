/*
 * Carries tasks from definition to reward inside the save's own lists. AddTask builds the saved
 * record and selects it; update then runs CheckTaskActions and ShowCurTaskActionInfo on a timer.
 * Steps become ready either from what the inventories hold or from flags set by PlayerInPlace,
 * OnDialogEnd and PlayerBuildBase. A finished task waits in m_completed, still listed as current,
 * until its banner ends and TaskCompleteAnimationEnd pays it out and moves its type to
 * ready_tasks. Init has to run before update does anything.
 */
#include "quests/task_manager.h"

#include <algorithm>

#include "items/inventory.h"
#include "platform/log.h"

namespace {

// E is deduced from the definition's field, so pairing a record with the wrong tech enum does not
// compile unless the types convert.
template <class Record, class E>
std::shared_ptr<TaskAction> tech_action(E type) {
    auto r = std::make_shared<Record>();
    r->tech_type = type;
    return r;
}

// The saved record of one step, by the template's action type.
std::shared_ptr<TaskAction> make_action(const ActionConteiner& c) {
    std::shared_ptr<TaskAction> a;
    switch (c.action_type) {
        case ActionType::create_item: {
            auto r = std::make_shared<CreateItem>();
            r->item_type = c.raw_mat;
            a = r;
            break;
        }
        case ActionType::create_player_tech:
            a = tech_action<CreatePlayerTech>(c.player_tech);
            break;
        case ActionType::create_ship_tech:
            a = tech_action<CreateShipTech>(c.ship_tech);
            break;
        case ActionType::create_tool_tech:
            a = tech_action<CreateToolTech>(c.tool_tech);
            break;
        case ActionType::create_vehicle_tech:
            a = tech_action<CreateVehicleTech>(c.vehicle_tech);
            break;
        case ActionType::full_fuel_ship_tech:
            a = tech_action<FullFuelShipTech>(c.ship_tech);
            break;
        case ActionType::full_fuel_player_tech:
            a = tech_action<FullFuelPlayerTech>(c.player_tech);
            break;
        case ActionType::full_fuel_tool_tech:
            a = tech_action<FullFuelToolTech>(c.tool_tech);
            break;
        case ActionType::full_fuel_vehicle_tech:
            a = tech_action<FullFuelVehicleTech>(c.vehicle_tech);
            break;
        case ActionType::collect: {
            auto r = std::make_shared<CollectRawMaterial>();
            r->material_type = c.raw_mat;
            a = r;
            break;
        }
        case ActionType::go_there: {
            auto r = std::make_shared<GoThereAction>();
            // An empty id stays unset, so PlayerInPlace cannot match the step by id until
            // FindTaskTarget has filled it in.
            if (!c.place_id.empty()) r->place_id = c.place_id;
            r->planet_object = c.planet_object;
            r->place_type = c.go_there_type;
            a = r;
            break;
        }
        case ActionType::talk:
        case ActionType::activate_terminal: {
            auto r = std::make_shared<TalkWithNPC>();
            r->npc_type = c.npc_type;
            if (!c.dialog_name.empty()) r->dialog_name = c.dialog_name;
            a = r;
            break;
        }
        // These steps carry no data of their own and share one record class; action_type is what
        // tells them apart later, as in PlayerBuildBase.
        case ActionType::build_new_base:
        case ActionType::expand_base:
        case ActionType::infinity_space:
            a = std::make_shared<CustomAction>();
            break;
    }
    // Each action type needs a case above that sets `a`, because it is dereferenced here without a
    // test.
    a->action_type = c.action_type;
    a->count = c.count;
    a->is_ready = false;
    return a;
}

std::string text_of(const nullable_string& s) {
    return s ? *s : std::string();
}

// An installed tech of that kind and type in `inv`'s slots.
Tech* installed(const InventoryData* inv, item_ref ref) {
    if (!inv) return nullptr;
    // Empty slots are skipped and the first match ends the search, so the fuel check reads that
    // one's energy even if a second tech of the type is installed.
    for (const auto& t : inv->techs)
        if (t && item_ref_of(*t) == ref) return dynamic_cast<Tech*>(t.get());
    return nullptr;
}

}  // namespace

task_manager::task_manager(GameSave& save, inventory& inv, currency_service& money, quest_world& world,
                           const localizator* texts)
    : m_save(save), m_inv(inv), m_money(money), m_world(world), m_texts(texts) {}

void task_manager::Init() {
    std::erase(m_save.current_tasks, nullptr);
    // The range check below turns a stored 5 or -3 into 0 when there are two tasks, but keeps -1,
    // which means that nothing is selected.
    const int n = static_cast<int>(m_save.current_tasks.size());
    if (n == 0) {
        m_save.cur_task = -1;  // a new save's 0 selects nothing yet
    } else if (m_save.cur_task >= n || m_save.cur_task < -1) {
        platform::log_warning(platform::cat("tasks: the selected task ", m_save.cur_task,
                                            " is not among the ", n,
                                            " current tasks; the first is selected"));
        m_save.cur_task = 0;
    }
    // Dropping the queue loses no rewards: a task waiting for its banner is still in current_tasks
    // and unpaid, so a later check can queue it again.
    m_completed.clear();
    m_temp_action.reset();
    m_hint_action.reset();
    m_target = {};
    m_check_timer = 0.0f;
    hint_shown = false;
    start_banner = complete_banner = {};
    m_inited = true;
}

// A type enters ready_tasks when its completion banner ends, so a task that is still queued does
// not count as ready here.
bool task_manager::is_ready_type(StoryTaskType t) const {
    return std::find(m_save.ready_tasks.begin(), m_save.ready_tasks.end(), t) != m_save.ready_tasks.end();
}

// A type is given once per save. If it is already current or finished, the call returns with no
// banner, no selection change and no callback, which lets the story offer the same task again
// after a reload.
void task_manager::AddTask(const GlobalTask& t, bool need_title) {
    for (const auto& c : m_save.current_tasks)
        if (c && c->task_type == t.story_task) return;
    if (is_ready_type(t.story_task)) return;
    auto task = std::make_shared<SavedTask>();
    task->task_type = t.story_task;
    for (const ActionConteiner& c : t.actions) task->actions.push_back(make_action(c));
    // Rewards are copied into the save's record, so the payout reads the task's own data and not
    // the definition.
    for (const TaskReward& r : t.rewards) task->rewards.push_back(std::make_shared<TaskReward>(r));
    m_save.current_tasks.push_back(task);
    // Must follow the push_back: SetCurTask ignores an index outside the list, and the new task's
    // index is valid only now.
    SetCurTask(static_cast<int>(m_save.current_tasks.size()) - 1);
    if (need_title) {
        start_banner = {true, task_name(*task), 0.0f};
        m_world.PlayMisic(MusicType::start_mission);
    }
    // Told last, when the task is already listed and selected, so a handler sees the finished
    // state.
    if (on_task_given) on_task_given(t.story_task);
}

// The pointer is borrowed from the list and holds only while the task stays in current_tasks.
SavedTask* task_manager::GetCurTask() const {
    const int i = m_save.cur_task;
    if (i < 0 || i >= static_cast<int>(m_save.current_tasks.size())) return nullptr;
    return m_save.current_tasks[static_cast<std::size_t>(i)].get();
}

// Reads the step chosen at the last hint refresh, not the first open step at this moment. With no
// such step the cast yields null and the result is nullopt.
std::optional<std::vector<std::string>> task_manager::CheckCurActionIsSpacePath() const {
    const auto* g = dynamic_cast<const GoThereAction*>(m_temp_action.get());
    if (!g || g->space_path.empty()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& s : g->space_path) out.push_back(text_of(s));
    return out;
}

// The values are positions in current_tasks, fit for SetCurTask, and not row numbers: if the
// middle one of three is left out, the result is 0, 2.
std::vector<int> task_manager::listed_tasks() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < m_save.current_tasks.size(); ++i) {
        const auto& t = m_save.current_tasks[i];
        if (t && !is_ready_type(t->task_type)) out.push_back(static_cast<int>(i));
    }
    return out;
}

void task_manager::OpenTasks() {
    window_open = true;
}
void task_manager::CloseTasks() {
    window_open = false;
}

// -1 is accepted and deselects; other indices outside the list leave the old selection alone. The
// hint follows at the next refresh, not here.
void task_manager::SetCurTask(int ind) {
    if (ind < -1 || ind >= static_cast<int>(m_save.current_tasks.size())) return;
    m_save.cur_task = ind;
}

// --- the check ---------------------------------------------------------------------

bool task_manager::ready(const TaskAction& a) {
    // Counted afresh at each check, so the step opens again when the material is spent: with a
    // count of 50, holding 50 is ready and 49 is not.
    if (const auto* c = dynamic_cast<const CollectRawMaterial*>(&a))
        return m_inv.FindRawMaterialCount(c->material_type, 0, false) >= a.count;
    // Unlike collecting, this one latches: once the item has been seen in the inventory the step
    // stays ready after it is used up. One piece is enough, whatever the step's count.
    if (const auto* c = dynamic_cast<const CreateItem*>(&a))
        return a.is_ready || m_inv.FindRawMaterialCount(c->item_type, 0, false) >= 1;
    auto tech = [&](InventoryType inv, item_kind kind, std::int32_t type) {
        return installed(m_inv.GetInventory(inv), item_ref{kind, type});
    };
    // Enough energy for one second of work passes, not a full charge: at 2 fuel per second, 2 is
    // ready and 1 is not. A tech missing from the slots or from the catalogue is not ready.
    auto fuelled = [&](InventoryType inv, item_kind kind, std::int32_t type) {
        const Tech* t = tech(inv, kind, type);
        const auto props = m_inv.catalogue().tech(item_ref{kind, type});
        return t && props && t->energy >= props->fuel_per_second;
    };
    auto v = [](auto e) { return static_cast<std::int32_t>(e); };
    // The create steps for techs look at what is installed now, so taking the tech out reopens the
    // step.
    if (const auto* c = dynamic_cast<const CreatePlayerTech*>(&a))
        return tech(InventoryType::player, item_kind::player_tech, v(c->tech_type)) != nullptr;
    if (const auto* c = dynamic_cast<const CreateShipTech*>(&a))
        return tech(InventoryType::ship, item_kind::ship_tech, v(c->tech_type)) != nullptr;
    if (const auto* c = dynamic_cast<const CreateToolTech*>(&a))
        return tech(InventoryType::tool, item_kind::tool_tech, v(c->tech_type)) != nullptr;
    if (const auto* c = dynamic_cast<const CreateVehicleTech*>(&a))
        return tech(InventoryType::vehicle, item_kind::vehicle_tech, v(c->tech_type)) != nullptr;
    if (const auto* c = dynamic_cast<const FullFuelPlayerTech*>(&a))
        return fuelled(InventoryType::player, item_kind::player_tech, v(c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelShipTech*>(&a))
        return fuelled(InventoryType::ship, item_kind::ship_tech, v(c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelToolTech*>(&a))
        return fuelled(InventoryType::tool, item_kind::tool_tech, v(c->tech_type));
    if (const auto* c = dynamic_cast<const FullFuelVehicleTech*>(&a))
        return fuelled(InventoryType::vehicle, item_kind::vehicle_tech, v(c->tech_type));
    return a.is_ready;  // talk, go there, custom: set by events
}

void task_manager::CheckTaskActions() {
    // With nothing selected no task is checked at all; otherwise the whole list is, not just the
    // selected task.
    if (m_save.cur_task < 0) return;
    // Completing only queues, so the list keeps its shape during the walk.
    for (const auto& task : m_save.current_tasks) {
        if (!task || is_ready_type(task->task_type)) continue;
        for (const auto& a : task->actions)
            if (a) a->is_ready = ready(*a);
        // The last step alone decides: open, ready completes the task, while ready, open does not,
        // and a task without steps is not completed here. InsertGoToSystem puts its step before
        // the goal, so it cannot become the last one.
        if (!task->actions.empty() && task->actions.back() && task->actions.back()->is_ready)
            TaskComplete(task);
    }
}

void task_manager::TaskComplete(const std::shared_ptr<SavedTask>& t) {
    // A task stays in current_tasks while its banner runs, so the periodic check brings it here
    // again; the search keeps it queued, and paid, once.
    if (std::find(m_completed.begin(), m_completed.end(), t) != m_completed.end()) return;
    m_completed.push_back(t);
    // Only the first in the queue starts a banner. Later ones wait for TaskCompleteAnimationEnd to
    // reach them, so a running banner is not cut short.
    if (m_completed.size() == 1) show_complete_banner(*t, true);
}

void task_manager::show_complete_banner(const SavedTask& t, bool music) {
    complete_banner = {true, task_name(t), 0.0f};
    if (music)
        m_world.PlayMisic(t.task_type == StoryTaskType::go_to_space ? MusicType::first_in_space
                                                                    : MusicType::end_mission);
}

void task_manager::TaskCompleteAnimationEnd() {
    complete_banner.shown = false;
    // With an empty queue the call merely hides the banner.
    if (m_completed.empty()) return;
    // A copy of the shared pointer, not a reference: the record is removed from both the list and
    // the queue below but is still read after that.
    const std::shared_ptr<SavedTask> t = m_completed.front();
    GiveRewards(*t);
    m_save.ready_tasks.push_back(t->task_type);
    std::erase(m_save.current_tasks, t);
    m_completed.pop_front();
    // If the hint pointed at a step of this task, the next refresh has to choose afresh.
    // m_hint_action is deliberately not reset along with it.
    if (m_temp_action && std::find(t->actions.begin(), t->actions.end(), m_temp_action) != t->actions.end()) {
        m_temp_action.reset();
        m_target = {};
    }
    // The type is already in ready_tasks and the task is out of the list, so a handler that asks
    // for the next story entry gets the right answer.
    if (on_task_finished) on_task_finished(t->task_type);
    if (!m_completed.empty()) show_complete_banner(*m_completed.front(), false);
    // Erasing shifts the indices, so the selection goes back to the first task. Being last, this
    // also overrides a selection made inside the callback.
    m_save.cur_task = m_save.current_tasks.empty() ? -1 : 0;
}

void task_manager::GiveRewards(const SavedTask& t) {
    const item_catalogue& c = m_inv.catalogue();
    // `target` is the pointer to the member that names a blueprint's tech. The walk does not stop
    // at a match, so a tech with several blueprints grants them all.
    auto blueprints = [&](const auto& list, auto target, auto type) {
        for (const auto& bp : list)
            if (bp && (*bp).*target == type) m_inv.AddBluprint(*bp, true);
    };
    for (const auto& r : t.rewards) {
        if (!r) continue;
        switch (r->reward_type) {
            case TaskRewardType::money:
                // A refusal is logged and the remaining rewards are still granted; the task counts
                // as finished either way.
                if (!m_money.AddMoney(r->count))
                    platform::log_warning(
                        platform::cat("tasks: a reward of ", r->count, " money was refused"));
                break;
            case TaskRewardType::raw_material:
                m_inv.AddRawMaterialToInventory(r->raw_mat, r->count);
                break;
            case TaskRewardType::player_tech_blueprint:
                blueprints(c.blueprints_player_tech, &BlueprintPlayerTech::target_tech, r->player_tech);
                break;
            case TaskRewardType::ship_tech_blueprint:
                blueprints(c.blueprints_spaceship_tech, &BlueprintSpaceshipTech::target_tech, r->ship_tech);
                break;
            case TaskRewardType::tool_tech_blueprint:
                blueprints(c.blueprints_tool_tech, &BlueprintToolTech::target_tech, r->tool_tech);
                break;
            case TaskRewardType::vehicle_tech_blueprint:
                blueprints(c.blueprints_vehicle_tech, &BlueprintVehicleTech::target_tech, r->vehicle_tech);
                break;
            case TaskRewardType::base_block_blueprint:
                m_world.AddBaseBlockBlueprint(r->base_block);
                break;
            case TaskRewardType::ship_block_blueprint:
                m_world.AddSpaceshipBlockBlueprint(r->ship_block);
                break;
        }
    }
}

// --- events ----------------------------------------------------------------------------

void task_manager::PlayerInPlace(std::string_view id) {
    // Arrivals count for all current tasks, not just the selected one. The search ends at the
    // first matching step, so one call marks one step.
    for (const auto& task : m_save.current_tasks) {
        if (!task) continue;
        for (const auto& a : task->actions) {
            auto* g = dynamic_cast<GoThereAction*>(a.get());
            if (!g) continue;
            // Space and ship steps are recognised by their kind and these fixed words, so they
            // need no place_id.
            const bool kind_match = (g->place_type == GoThereActionType::space && id == "space") ||
                                    (g->place_type == GoThereActionType::ship && id == "ship");
            if (kind_match) {
                g->is_ready = true;
                CheckTaskActions();
                return;
            }
            // For stations, planet objects and systems the id may have been filled in by
            // FindTaskTarget, so such a step can match only after it has been the hint.
            if (g->place_id && *g->place_id == id) {
                g->is_ready = true;
                // Checked at once, so a task that this step finishes is queued without waiting for
                // the timer.
                CheckTaskActions();
                m_world.ClearMissionTracker();
                return;
            }
        }
    }
}

void task_manager::OnDialogEnd(NPCType tp) {
    // Dialogs count for the selected task only, unlike arrivals. Terminals come through here too,
    // as make_action gives them the same record as talks.
    SavedTask* t = GetCurTask();
    if (!t) return;
    for (const auto& a : t->actions) {
        auto* talk = dynamic_cast<TalkWithNPC*>(a.get());
        if (!talk || talk->npc_type != tp) continue;
        talk->is_ready = true;
        CheckTaskActions();
        m_world.ClearMissionTracker();
    }
}

void task_manager::PlayerBuildBase() {
    SavedTask* t = GetCurTask();
    if (!t) return;
    // Only the flag is set; the next timed check completes the task. The action_type test is
    // needed because other steps also use CustomAction.
    for (const auto& a : t->actions)
        if (a && a->action_type == ActionType::build_new_base && dynamic_cast<CustomAction*>(a.get()))
            a->is_ready = true;
}

// --- the hint ------------------------------------------------------------------------------

void task_manager::update(float dt) {
    if (!m_inited) return;
    if (start_banner.shown && (start_banner.time += dt) >= k_banner_seconds) start_banner.shown = false;
    // The end of this banner is what pays the task, so rewards arrive about three seconds after
    // its banner starts.
    if (complete_banner.shown && (complete_banner.time += dt) >= k_banner_seconds) TaskCompleteAnimationEnd();
    m_check_timer += dt;
    if (m_check_timer >= k_check_period) {
        // Set to zero and not reduced by the period, so a long frame of 2.5 seconds causes one
        // check, not two.
        m_check_timer = 0.0f;
        // The check goes first so that the hint passes over steps it has just marked ready.
        CheckTaskActions();
        ShowCurTaskActionInfo();
    }
}

void task_manager::ShowCurTaskActionInfo() {
    SavedTask* t = GetCurTask();
    if (m_save.current_tasks.empty() || !t) {
        m_temp_action.reset();
        m_hint_action.reset();
        m_target = {};
        hint_shown = false;
        return;
    }
    std::shared_ptr<SavedTask> task;
    for (const auto& c : m_save.current_tasks)
        if (c.get() == t) task = c;
    // An inserted step becomes the hint at once and looks for its own target.
    for (int round = 0; round < 2; ++round) {
        std::size_t i = 0;
        while (i < t->actions.size() && (!t->actions[i] || t->actions[i]->is_ready)) ++i;
        // While the first open step is already the hint nothing is looked up again, so the world
        // searches in FindTaskTarget run once per hint change. When no step is open the old hint
        // stays.
        if (i == t->actions.size() || t->actions[i] == m_temp_action) return;
        m_temp_action = t->actions[i];
        hint_shown = true;
        m_hint_action = m_temp_action;
        m_target = {};
        // Growth of the list is how an insertion shows. With a lone talk step and the NPC
        // elsewhere, round one turns the list into system, talk (1 to 2 steps), and round two
        // takes the system step as the hint. That step inserts nothing itself, so two rounds are
        // enough.
        const std::size_t before = t->actions.size();
        FindTaskTarget(task, i);
        if (t->actions.size() == before) return;
    }
}

void task_manager::set_object_target(const quest_object& o) {
    m_target.kind = task_target_kind::object;
    m_target.id = o.id;
    m_target.object = o.object;
    m_world.CreateTaskTracker(o.object);
}

bool task_manager::InsertGoToSystem(SavedTask& task, std::size_t at,
                                    const std::optional<quest_route>& route) {
    // An empty route has no goal, and back() below needs at least one system.
    if (!route || route->space_path.empty()) return false;
    if (at > 0) {
        // Without this test a goal that is still not found after the trip would get another system
        // step each time it became the hint.
        const auto* prev = dynamic_cast<const GoThereAction*>(task.actions[at - 1].get());
        if (prev && prev->place_type == GoThereActionType::system) return false;
    }
    auto g = std::make_shared<GoThereAction>();
    g->action_type = ActionType::go_there;
    g->place_type = GoThereActionType::system;
    for (const auto& s : route->space_path) g->space_path.emplace_back(s);
    // The goal system's id lets PlayerInPlace mark the step on arrival there.
    g->place_id = route->space_path.back();
    // The goal moves from `at` to `at + 1`. Iterators and references into `actions` do not survive
    // this, but pointers to the records themselves do.
    task.actions.insert(task.actions.begin() + static_cast<std::ptrdiff_t>(at), g);
    return true;
}

// Expects m_target to be cleared by the caller, since routes are appended to it. Create, fuel and
// custom steps match no branch and leave the target empty.
void task_manager::FindTaskTarget(const std::shared_ptr<SavedTask>& task, std::size_t at) {
    TaskAction* a = task->actions[at].get();
    if (auto* g = dynamic_cast<GoThereAction*>(a)) {
        switch (g->place_type) {
            case GoThereActionType::station:
                if (auto st = m_world.system_station()) {
                    g->place_id = st->id;
                    set_object_target(*st);
                    // The ship may already be at the station when the step becomes the hint, so
                    // the arrival is reported from here.
                    if (auto at_station = m_world.ship_station_id(); at_station && *at_station == st->id)
                        PlayerInPlace(st->id);
                }
                break;
            case GoThereActionType::system:
                // A step inserted for a goal keeps the route to the system that
                // holds it; only a bare "another system" goal takes the nearest.
                if (g->space_path.empty()) {
                    // The route found is stored in the step, so choosing this step again later
                    // reuses it and does not search anew.
                    if (auto r = m_world.FindAnySystem(); r && !r->space_path.empty()) {
                        for (const auto& s : r->space_path) g->space_path.emplace_back(s);
                        g->place_id = r->space_path.back();
                    }
                }
                if (!g->space_path.empty()) {
                    m_target.kind = task_target_kind::system;
                    m_target.id = text_of(g->place_id);
                    for (const auto& s : g->space_path) m_target.space_path.push_back(text_of(s));
                }
                break;
            case GoThereActionType::planet_object:
                // If the object is not found, the step keeps an empty target; no system step is
                // inserted for it, unlike for talks and materials.
                if (auto o = m_world.find_planet_object(g->planet_object)) {
                    g->place_id = o->id;
                    set_object_target(*o);
                    if (auto here = m_world.player_place_id(); here && *here == o->id) PlayerInPlace(o->id);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (auto* talk = dynamic_cast<TalkWithNPC*>(a)) {
        // An NPC found here is marked directly; otherwise a trip to its system goes in front of
        // this step, and the step itself gets its target when it becomes the hint again.
        if (auto npc = m_world.nearest_npc(talk->npc_type)) {
            talk->npc_id = npc->id;
            set_object_target(*npc);
        } else {
            InsertGoToSystem(*task, at, m_world.FindNPCInSpace(talk->npc_type));
        }
        return;
    }
    if (auto* c = dynamic_cast<CollectRawMaterial*>(a)) {
        // Material present in this system needs no marker, so the target stays empty; only its
        // absence leads to a trip.
        if (!m_world.system_has_material(c->material_type))
            InsertGoToSystem(*task, at, m_world.FindRawMatInSpace(c->material_type));
    }
}
