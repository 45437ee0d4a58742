#pragma once
// task_manager: the tasks of the live save. It gives tasks from their
// definitions, checks once a second which actions are done, keeps the hint
// line on the selected task's next open action (with a target for the
// trackers), queues finished tasks for their completion banner, grants
// their rewards when the banner ends and tells the story. The task window's
// state lives here too; the screens only draw it. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quests/quest_data.h"
#include "quests/quest_world.h"
#include "quests/task_target.h"
#include "save/save_records.h"
#include "services/currency_service.h"

class inventory;
class localizator;

// A banner shown for a while; it ends by itself (the screen's animation).
struct task_banner {
    bool shown = false;
    std::string name;
    float time = 0.0f;  // seconds shown so far
};

class task_manager {
public:
    static constexpr float k_check_period = 1.0f;
    static constexpr float k_banner_seconds = 3.0f;

    // `texts` may be null (tests): names and hints are then empty.
    task_manager(GameSave& save, inventory& inv, currency_service& money, quest_world& world,
                 const localizator* texts);

    // After the save is in place (new or loaded): the working state is
    // rebuilt and a stored selection outside the task list is put right.
    void Init();
    bool inited() const { return m_inited; }

    void AddTask(const GlobalTask& t, bool need_title);
    void PlayerInPlace(std::string_view id);
    void OnDialogEnd(NPCType tp);
    void PlayerBuildBase();
    // The selected task, or null (none selected, or a selection outside the list).
    SavedTask* GetCurTask() const;
    // The hint's route when it is a go-there step with one.
    std::optional<std::vector<std::string>> CheckCurActionIsSpacePath() const;

    void OpenTasks();
    void CloseTasks();
    void SetCurTask(int ind);
    void TaskCompleteAnimationEnd();

    // One frame: the once-a-second check and the banners' clocks.
    void update(float dt);
    void CheckTaskActions();
    void ShowCurTaskActionInfo();

    // Told with the type of every task given and every task finished (its
    // banner ended), for the story and the phone.
    std::function<void(StoryTaskType)> on_task_given;
    std::function<void(StoryTaskType)> on_task_finished;

    // --- what the screens show ------------------------------------------------
    bool window_open = false;
    task_banner start_banner, complete_banner;
    bool hint_shown = false;
    // The step the hint line names. Kept after its task ends, so the line
    // still shows it (in the player's current language) until the next check.
    const TaskAction* hint_action() const { return m_hint_action.get(); }
    const task_target& target() const { return m_target; }
    const TaskAction* temp_action() const { return m_temp_action.get(); }
    const std::deque<std::shared_ptr<SavedTask>>& completed_tasks() const { return m_completed; }
    // Current tasks not yet finished, with their index in current_tasks.
    std::vector<int> listed_tasks() const;
    const SavedTask* task_at(int i) const {
        return i >= 0 && i < static_cast<int>(m_save.current_tasks.size())
                   ? m_save.current_tasks[static_cast<std::size_t>(i)].get()
                   : nullptr;
    }
    std::string task_name(const SavedTask& t) const;
    std::string task_description(const SavedTask& t) const;
    std::string action_text(const TaskAction& a) const;

private:
    bool ready(const TaskAction& a);
    void TaskComplete(const std::shared_ptr<SavedTask>& t);
    void show_complete_banner(const SavedTask& t, bool music);
    void GiveRewards(const SavedTask& t);
    void FindTaskTarget(const std::shared_ptr<SavedTask>& task, std::size_t action);
    // Inserts a go-to-system step on `route` before action `at`, unless the
    // step before it already is one (an earlier insertion): once only.
    bool InsertGoToSystem(SavedTask& task, std::size_t at, const std::optional<quest_route>& route);
    void set_object_target(const quest_object& o);
    bool is_ready_type(StoryTaskType t) const;

    GameSave& m_save;
    inventory& m_inv;
    currency_service& m_money;
    quest_world& m_world;
    const localizator* m_texts;
    std::deque<std::shared_ptr<SavedTask>> m_completed;
    std::shared_ptr<TaskAction> m_temp_action;
    std::shared_ptr<TaskAction> m_hint_action;
    task_target m_target;
    float m_check_timer = 0.0f;
    bool m_inited = false;
};
