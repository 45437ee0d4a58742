/*
 * Draws the quest panels in immediate mode: each call reads the models afresh and turns a button
 * press straight into a model call or a callback from quest_screen_actions. Nothing is kept here
 * between frames, so what a click changes in the models shows by the next draw at the latest.
 * Functions that can be hidden return before opening a panel; past that point begin_panel and
 * end_panel stay paired.
 */
#include "quests/quest_screens.h"

#include <imgui.h>

#include <algorithm>

#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "quests/dialog_manager.h"
#include "quests/task_manager.h"
#include "texts/localizator.h"

namespace skin = platform::skin;
namespace ui = platform::ui;

namespace {

// The returned view owns no text, so use it at once and don't keep it across frames.
std::string_view word(const localizator& t, WorldLabel l) {
    return t.GetWorld(l);
}

void click(const quest_screen_actions& act) {
    // Calling an empty std::function throws, so this check is what makes the sound optional.
    if (act.click) act.click();
}

}  // namespace

void draw_task_hint(const task_manager& tasks, platform::vec2 anchor, float width) {
    const TaskAction* a = tasks.hint_action();
    if (!tasks.hint_shown || !a) return;
    // Written each frame: the player's language and a collect step's count may change under it.
    if (skin::begin_panel("task_hint", anchor, platform::vec2(0.0f, 0.0f), width, skin::panel_style::glass))
        skin::wrapped(tasks.action_text(*a));
    // Runs whatever begin_panel returned, the same pairing ImGui::Begin and End need; keep it
    // outside the if.
    skin::end_panel();
}

void draw_task_window(task_manager& tasks, const localizator& texts, const quest_screen_actions& act) {
    if (!tasks.window_open) return;
    skin::modal_backdrop("tasks_backdrop");
    const float w = skin::panel_width(0.9f, 900.0f);
    if (skin::begin_panel("tasks", platform::vec2(0.5f, 0.5f), platform::vec2(0.5f, 0.5f), w,
                          skin::panel_style::modal)) {
        skin::title(word(texts, WorldLabel::tasks));
        const std::vector<int> listed = tasks.listed_tasks();
        // Read once, before the list: after a click on another task, the details below still come
        // from this one until the next frame.
        const SavedTask* cur = tasks.GetCurTask();
        for (int i : listed) {
            const SavedTask* tp = tasks.task_at(i);
            if (!tp) continue;
            const SavedTask& t = *tp;
            // Compares addresses, so task_at and GetCurTask must point at the same stored record;
            // a copy would never be highlighted.
            const bool selected = &t == cur;
            // The id carries the task's index, which keeps buttons apart when two tasks share a
            // name.
            if (skin::button(platform::cat("tasks/list/", i), tasks.task_name(t), 0.0f,
                             selected ? skin::tone::accent : skin::tone::normal)) {
                click(act);
                tasks.SetCurTask(i);
            }
        }
        if (cur) {
            ImGui::Separator();
            skin::wrapped(tasks.task_description(*cur));
            for (const auto& a : cur->actions) {
                if (!a) continue;
                skin::wrapped(platform::cat(a->is_ready ? "[x] " : "[ ] ", tasks.action_text(*a)),
                              a->is_ready ? skin::tone::good : skin::tone::normal);
            }
        }
        ImGui::Separator();
        if (skin::button("tasks/close", word(texts, WorldLabel::close))) {
            click(act);
            tasks.CloseTasks();
        }
    }
    skin::end_panel();
}

void draw_task_banners(const task_manager& tasks, const localizator& texts) {
    // One line in the top band, like the other banners.
    const float band = ui::band_height();
    const float w = std::min(ui::screen_size().x * 0.96f, 620.0f * ui::scale());
    auto banner = [&](const char* id, const task_banner& b, WorldLabel head) {
        // The start banner is passed in unchecked, so its hidden state is caught here, before
        // anything is pushed.
        if (!b.shown) return;
        const float k = task_manager::k_banner_seconds;
        // Fades in over the first quarter second and out over the last: a time of 0.1 gives 0.4,
        // as does 0.1 before the end. The minimum caps it at 1.
        const float a = std::min({1.0f, b.time * 4.0f, (k - b.time) * 4.0f});
        // A time outside 0..k makes the value negative, hence the floor at zero.
        skin::push_alpha(std::max(0.0f, a));
        // Applies only to the next window begun, so it must stay ahead of begin_panel.
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(w, band));
        if (skin::begin_panel(id, platform::vec2(0.5f, 0.0f), platform::vec2(0.5f, 0.0f), 0.0f,
                              skin::panel_style::card)) {
            skin::text(word(texts, head), skin::tone::accent);
            ImGui::SameLine();
            skin::fitted(id, b.name, w * 0.6f);
        }
        skin::end_panel();
        skin::pop_alpha();
    };
    // The completion banner wins the band while both are up.
    if (tasks.complete_banner.shown)
        banner("task_complete", tasks.complete_banner, WorldLabel::task_complete);
    else
        banner("start_task", tasks.start_banner, WorldLabel::new_task);
}

void draw_dialog(DialogManager& d, const localizator& texts, const quest_screen_actions& act) {
    if (!d.window_shown) return;
    const float w = skin::panel_width(0.94f, 1000.0f);
    if (skin::begin_panel("dialog", platform::vec2(0.5f, 1.0f), platform::vec2(0.5f, 1.0f), w,
                          skin::panel_style::modal)) {
        skin::text(texts.GetNPCName(d.temp_npc), skin::tone::accent);
        // Offset from the window's left edge that puts the close button at the right: a 1000 wide
        // window, 40 button and 12 padding give 948.
        ImGui::SameLine(ImGui::GetWindowWidth() - skin::button_height() - ImGui::GetStyle().WindowPadding.x);
        if (skin::round_button("dialog/close", "x")) {
            click(act);
            // The rest of the panel still reads d afterwards, so the callback must not destroy the
            // dialog manager.
            if (act.close_dialog) act.close_dialog();
        }
        skin::wrapped(d.temp_text);
        if (d.answers_shown) {
            // Size is reread on each pass, so a choice that shortens the list can't carry the
            // index past its end.
            for (std::size_t i = 0; i < d.answers.size(); ++i) {
                if (skin::button(platform::cat("dialog/answer/", i), d.answers[i].first)) {
                    click(act);
                    d.ChoseAnwer(d.answers[i].second);
                }
            }
        } else if (d.continue_shown) {
            if (skin::button("dialog/continue", word(texts, WorldLabel::dialog_continue))) {
                click(act);
                d.ContinueDialog();
            }
        }
    }
    skin::end_panel();
}

// Has no shown flag to test: the panel appears in every frame this is called, so the caller
// decides when a call is ringing.
void draw_call_panel(const localizator& texts, const quest_screen_actions& act) {
    if (skin::begin_panel("phone", platform::vec2(0.5f, 0.3f), platform::vec2(0.5f, 0.0f), 0.0f,
                          skin::panel_style::warning)) {
        skin::centred(word(texts, WorldLabel::incoming_call), skin::tone::accent);
        if (skin::button("phone/answer", word(texts, WorldLabel::answer_call), 200.0f)) {
            if (act.answer_call) act.answer_call();
        }
        ImGui::SameLine();
        if (skin::button("phone/decline", word(texts, WorldLabel::decline_call), 200.0f)) {
            click(act);
            if (act.decline_call) act.decline_call();
        }
    }
    skin::end_panel();
}
