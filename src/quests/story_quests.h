#pragma once
// story_quests: the story order. When the game controls come up it gives
// the endless task and, after a wait, the story task after the last one the
// save has finished (the first on a new game), so a reload never loses the
// thread. Each finished task gives the next in the chain after another
// wait. NPCs start the custom tasks. The waits are not saved: a reload
// simply resumes from the finished list. Main thread only.

#include <vector>

#include "quests/quest_data.h"
#include "quests/task_manager.h"

class story_quests {
public:
    static constexpr float k_first_wait = 25.0f;
    static constexpr float k_next_wait = 30.0f;

    // Hooks itself to the manager's finished tasks.
    story_quests(task_manager& tasks, const story_quests_data& data, const GameSave& save);

    void Init();
    void ActivateCustomTask(StoryTaskType t);
    void update(float dt);

    // The story entry after the last finished one (the first when none is
    // finished); null once the chain is done.
    const GlobalTask* NextStoryTask() const;
    // The entry after the one of type `t`; null for the last or an unknown type.
    const GlobalTask* StoryTaskAfter(StoryTaskType t) const;
    bool waiting() const { return !m_waits.empty(); }

private:
    struct wait {
        float left = 0.0f;
        const GlobalTask* task = nullptr;
    };
    task_manager& m_tasks;
    const story_quests_data& m_data;
    const GameSave& m_save;
    std::vector<wait> m_waits;
};
