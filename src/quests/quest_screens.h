#pragma once
// The quest screens in ImGui over the models: the dialog window (the NPC's
// name, the line being written, the answers or the continue button), the
// task window with its steps and checks, the hint line, the start and
// completion banners and the phone's call panel. Buttons by panel path:
// "dialog/answer/<i>", "dialog/continue", "dialog/close", "tasks/close", "tasks/list/<i>", "phone/answer",
// "phone/decline". Drawn from the controller's UI callback. Main thread only.

#include <functional>

#include "platform/math.h"

class DialogManager;
class task_manager;
class localizator;

struct quest_screen_actions {
    std::function<void()> close_dialog;  // dialog/close: the graph is stopped
    std::function<void()> answer_call, decline_call;
    std::function<void()> click;  // the button sound
};

// The hint line on the HUD: a panel at `anchor` (0..1 below the band), `width` pixels wide.
void draw_task_hint(const task_manager& tasks, platform::vec2 anchor, float width);
// The task window, when open.
void draw_task_window(task_manager& tasks, const localizator& texts, const quest_screen_actions& act);
// The two banners (band layer).
void draw_task_banners(const task_manager& tasks, const localizator& texts);
void draw_dialog(DialogManager& dialogs, const localizator& texts, const quest_screen_actions& act);
void draw_call_panel(const localizator& texts, const quest_screen_actions& act);
