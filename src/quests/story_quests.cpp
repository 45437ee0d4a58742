/*
 * Keeps the story moving by queueing the next chain entry in m_waits, from Init for the loaded
 * save and from the finished-task hook afterwards, until update counts its wait down and hands it
 * to the task manager.
 */
#include "quests/story_quests.h"

story_quests::story_quests(task_manager& tasks, const story_quests_data& data, const GameSave& save)
    : m_tasks(tasks), m_data(data), m_save(save) {
    m_tasks.on_task_finished = [this](StoryTaskType t) {
        if (t == StoryTaskType::none) return;
        if (const GlobalTask* next = StoryTaskAfter(t)) m_waits.push_back({k_next_wait, next});
    };
}

const GlobalTask* story_quests::StoryTaskAfter(StoryTaskType t) const {
    const auto& chain = m_data.story_tasks;
    // Stopping at `i + 1` leaves out the last entry, which has no successor, and cannot underflow
    // on an empty chain.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        if (chain[i].story_task == t) return &chain[i + 1];
    return nullptr;
}

const GlobalTask* story_quests::NextStoryTask() const {
    const auto& chain = m_data.story_tasks;
    // The newest finished type that belongs to the chain decides. Types outside it are stepped
    // over: chain A, B, C with finished A, X gives B.
    for (auto r = m_save.ready_tasks.rbegin(); r != m_save.ready_tasks.rend(); ++r)
        for (std::size_t i = 0; i < chain.size(); ++i)
            if (chain[i].story_task == *r) return i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    return chain.empty() ? nullptr : &chain.front();
}

void story_quests::Init() {
    m_waits.clear();
    m_tasks.AddTask(m_data.infinity_space_quest, false);
    if (const GlobalTask* next = NextStoryTask()) m_waits.push_back({k_first_wait, next});
}

void story_quests::ActivateCustomTask(StoryTaskType t) {
    for (const GlobalTask& c : m_data.customs_tasks)
        if (c.story_task == t) m_tasks.AddTask(c, true);
}

void story_quests::update(float dt) {
    std::vector<const GlobalTask*> due;
    for (auto it = m_waits.begin(); it != m_waits.end();) {
        if ((it->left -= dt) <= 0.0f) {
            due.push_back(it->task);
            it = m_waits.erase(it);
        } else {
            ++it;
        }
    }
    // Given after the walk, since AddTask runs a callback that could touch m_waits.
    for (const GlobalTask* t : due) m_tasks.AddTask(*t, true);
}
