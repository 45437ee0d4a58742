/*
 * Turns the requests of one running graph into window state and feeds the player's input back.
 * StartDialog hooks m_events to the owner; say nodes then arrive in on_subtitle, update() writes
 * the line out, and ContinueDialog resumes the graph. Choices arrive in on_choice, and ChoseAnwer
 * stores an id that the next update() delivers. However the graph ends, its finished event leads
 * to EndDialog, which resets the window and tells the listeners. Handlers are called from a copy
 * of the list, because they may unsubscribe while it is being walked.
 */
#include "quests/dialog_manager.h"

#include "platform/log.h"
#include "texts/localizator.h"

std::size_t utf8_char_length(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t n = 1;
    // The lead byte announces the length: 0xC3 masked with 0xE0 gives 0xC0, so two bytes are
    // expected. If the next byte is 0xA9 the result is 2; if it is a plain letter the result is 1,
    // and the letter stays a character of its own.
    if ((lead & 0xE0u) == 0xC0u)
        n = 2;
    else if ((lead & 0xF0u) == 0xE0u)
        n = 3;
    else if ((lead & 0xF8u) == 0xF0u)
        n = 4;
    // Only continuation bytes belong to the character.
    std::size_t len = 1;
    while (len < n && at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0u) == 0x80u)
        ++len;
    return len;
}

DialogManager::DialogManager(const quest_data& data, const localizator* texts)
    : text_speed(data.text_speed), m_data(data), m_texts(texts) {
    m_events.subtitle = [this](const subtitle_request& r) { on_subtitle(r); };
    m_events.choice = [this](const choice_request& r) { on_choice(r); };
    m_events.finished = [this] { EndDialog(); };
}

int DialogManager::Subscribe(handlers h) {
    // Keys start at 1 and are not reused, which lets dialog_starter keep 0 for "not subscribed".
    m_handlers.emplace_back(m_next_key, std::move(h));
    return m_next_key++;
}

void DialogManager::Unsubscribe(int key) {
    std::erase_if(m_handlers, [key](const auto& p) { return p.first == key; });
}

std::string DialogManager::GetDialogText(std::string_view code) const {
    if (!m_texts) return std::string(code);
    return std::string(m_texts->GetDialogText(temp_npc, code));
}

std::vector<const dialog_graph*> DialogManager::fitting_graphs(NPCType npc,
                                                               std::optional<StoryTaskType> task) const {
    std::vector<const dialog_graph*> out;
    for (const AllDialogs& all : m_data.dialogs) {
        // The scan goes on after a match, so several entries for one NPC type add up.
        if (all.npc_type != npc) continue;
        for (const DialogData& d : all.dialogs)
            if (d.dialog && (d.task_type == StoryTaskType::none || (task && d.task_type == *task)))
                out.push_back(d.dialog);
    }
    return out;
}

bool DialogManager::StartDialog(dialog_graph_owner& owner, NPCType npc, const dialog_graph* graph,
                                dialog_starter* starter) {
    // A running dialog is refused before anything is changed, so its window and owner stay as they
    // are.
    if (m_owner) return false;
    if (!graph) {
        const auto fits = fitting_graphs(npc, GetCurTaskType ? GetCurTaskType() : std::nullopt);
        if (fits.empty()) return false;
        graph = fits[static_cast<std::size_t>(random.range(0, static_cast<int>(fits.size())))];
    }
    // The whole state is set before StartGraph, which can raise the first line or even finish the
    // graph before it returns. temp_npc in particular is needed by then, as GetDialogText picks
    // the texts by it.
    m_owner = &owner;
    m_starter = starter;
    temp_npc = npc;
    state = DialogState::actor_talk;
    window_shown = true;
    continue_shown = answers_shown = false;
    answers.clear();
    m_pending_answer.reset();
    owner.events = &m_events;
    for (auto& [key, h] : std::vector(m_handlers))
        if (h.dialog_start) h.dialog_start(starter);
    owner.StartGraph(*graph);
    return true;
}

void DialogManager::on_subtitle(const subtitle_request& r) {
    temp_text.clear();
    m_subtitle = r;
    m_timer = 0.0f;
    m_text_place = 0;
    state = DialogState::actor_talk;
    continue_shown = false;
    temp_dialog_text = GetDialogText(r.line);
    for (auto& [key, h] : std::vector(m_handlers))
        if (h.start_talk) h.start_talk();
}

void DialogManager::end_line() {
    // Reached by a key press or by the last character, so the whole line is copied whatever part
    // was written.
    temp_text = temp_dialog_text;
    m_text_place = temp_dialog_text.size();
    state = DialogState::wait_button;
    continue_shown = true;
    for (auto& [key, h] : std::vector(m_handlers))
        if (h.end_talk) h.end_talk();
}

void DialogManager::on_choice(const choice_request& r) {
    m_choice = r;
    answers_shown = true;
    continue_shown = false;
    answers.clear();
    for (const auto& [code, id] : r.options) answers.emplace_back(GetDialogText(code), id);
    state = DialogState::wait_answer;
}

void DialogManager::ContinueDialog() {
    if (state != DialogState::wait_button || !m_owner) return;
    continue_shown = false;
    // The graph may end here, which clears the request: call a copy.
    const auto next = m_subtitle.Continue;
    if (next) next();
}

void DialogManager::ChoseAnwer(int id) {
    // The state stays wait_answer until update() runs, so the pending id is what turns away a
    // second click.
    if (state != DialogState::wait_answer || m_pending_answer) return;
    answers_shown = false;
    m_pending_answer = id;
}

void DialogManager::update(float dt, bool any_press) {
    if (m_pending_answer) {
        const int id = *m_pending_answer;
        // Cleared first, because select() may raise the next choice at once. The function is
        // copied for the same reason: on_choice and EndDialog both overwrite m_choice.
        m_pending_answer.reset();
        const auto select = m_choice.Select;
        if (select) select(id);
    }
    if (state != DialogState::actor_talk || !m_owner) return;
    if (any_press) {
        end_line();
        return;
    }
    m_timer += dt;
    if (m_timer >= text_speed) {
        // The surplus is dropped and one character at most is written per call. With text_speed
        // 0.03 and frames of 0.016, the timer reads 0.016, then 0.032, so a character appears
        // every second frame.
        m_timer = 0.0f;
        const std::size_t n = utf8_char_length(temp_dialog_text, m_text_place);
        temp_text.append(temp_dialog_text, m_text_place, n);
        m_text_place += n;
    }
    if (m_text_place >= temp_dialog_text.size()) end_line();
}

void DialogManager::EndDialog() {
    window_shown = continue_shown = answers_shown = false;
    temp_text.clear();
    temp_dialog_text.clear();
    answers.clear();
    state = DialogState::is_off;
    platform::log_info("Dialog END");
    dialog_starter* starter = m_starter;
    const NPCType npc = temp_npc;
    if (m_owner) m_owner->events = nullptr;
    // Cleared before the callbacks, so they find no dialog running; the starter and NPC type they
    // need were saved above.
    m_owner = nullptr;
    m_starter = nullptr;
    m_subtitle = {};
    m_choice = {};
    if (on_dialog_end) on_dialog_end(npc);
    for (auto& [key, h] : std::vector(m_handlers))
        if (h.dialog_end) h.dialog_end(starter);
}
