#pragma once
// DialogManager: the dialog runner. It picks the graph an NPC runs (the
// NPC type's graphs that fit the selected task), shows its lines letter by
// letter in the player's language, offers the answers and passes the
// choice back to the graph one frame later. When a graph ends it tells the
// task manager which NPC type was talked to. One per scene; the window's
// state lives here and the screen draws it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "quests/dialog_graph.h"
#include "quests/quest_data.h"

class localizator;
class dialog_starter;

enum class DialogState : std::int32_t { is_off, actor_talk, wait_answer, wait_button, pause };

// The length in bytes of the UTF-8 character that starts at `text[at]`
// (1 for a stray continuation byte, cut short at the end of the text).
std::size_t utf8_char_length(std::string_view text, std::size_t at);

class DialogManager {
public:
    // `texts` may be null (tests): lines then read as their codes.
    DialogManager(const quest_data& data, const localizator* texts);

    float text_speed = 1.0f;  // seconds per written character; the scene sets it
    // The selected task's type, asked when a graph is chosen (none: only
    // graphs for any time fit).
    std::function<std::optional<StoryTaskType>()> GetCurTaskType;
    // The task manager's OnDialogEnd.
    std::function<void(NPCType)> on_dialog_end;

    // Starts a dialog with the NPC; `graph` null chooses one. False (and
    // nothing shown) when no graph fits or a dialog already runs.
    bool StartDialog(dialog_graph_owner& owner, NPCType npc, const dialog_graph* graph,
                     dialog_starter* starter);
    void ContinueDialog();
    void ChoseAnwer(int id);
    // One frame: the answer chosen last frame goes to the graph, then the
    // typewriter; `any_press`: a key or touch went down this frame.
    void update(float dt, bool any_press);
    bool running() const { return m_owner != nullptr; }
    // Expires with the runner: starters that outlive it let go of it.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }
    std::string GetDialogText(std::string_view code) const;
    const dialog_graph* graph(std::string_view name) const { return m_data.graph(name); }
    // The graphs an NPC type may run with the selected task of `task` (none: only "any time" ones).
    std::vector<const dialog_graph*> fitting_graphs(NPCType npc, std::optional<StoryTaskType> task) const;

    // Events for the starters; a subscription is a key to unsubscribe with.
    struct handlers {
        std::function<void(dialog_starter*)> dialog_start, dialog_end;
        std::function<void()> start_talk, end_talk;
    };
    int Subscribe(handlers h);
    void Unsubscribe(int key);

    // --- what the window shows ----------------------------------------------
    DialogState state = DialogState::is_off;
    bool window_shown = false;
    bool continue_shown = false;
    bool answers_shown = false;
    std::string temp_text;                             // the part of the line written so far
    std::string temp_dialog_text;                      // the whole line
    std::vector<std::pair<std::string, int>> answers;  // text, option id
    NPCType temp_npc = NPCType::enginer;
    platform::xorshift_random random{0x5d1a};

private:
    void on_subtitle(const subtitle_request& r);
    void on_choice(const choice_request& r);
    void EndDialog();
    void end_line();

    const quest_data& m_data;
    const localizator* m_texts;
    dialog_events m_events;
    dialog_graph_owner* m_owner = nullptr;  // temp_controller
    dialog_starter* m_starter = nullptr;
    subtitle_request m_subtitle;
    choice_request m_choice;
    std::optional<int> m_pending_answer;
    float m_timer = 0.0f;
    std::size_t m_text_place = 0;
    std::vector<std::pair<int, handlers>> m_handlers;
    int m_next_key = 1;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
