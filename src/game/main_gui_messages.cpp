// The controller's side of player messages: the message button on foot,
// the writing window with its counter, the most-messages window with the
// list of own messages, the owner's and the visitor's menus and the pop-up
// that shows a message walked into. Every message is drawn as text.
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "game/main_gui.h"
#include "online/message_manager.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

// Characters, not bytes: a Cyrillic letter is one of the 250.
int text_length(std::string_view s) {
    // UTF-8 marks each continuation byte with the top bits 10, so counting the bytes that lack
    // them counts characters: a two-letter Cyrillic word is four bytes, two of them continuations,
    // and gives 2.
    int n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
    return n;
}

// Callers must call skin::end_panel whatever this returns; only the contents depend on the result.
// Buttons inside spell out the same path followed by "/window/", so the two have to stay in step.
bool begin_window(std::string_view path) {
    skin::modal_backdrop(platform::cat(path, "/backdrop"), 0.45f);
    return skin::begin_panel(platform::cat(path, "/window"), {0.5f, 0.5f}, {0.5f, 0.5f},
                             skin::panel_width(0.85f, 520.0f), skin::panel_style::modal);
}

}  // namespace

// --- writing --------------------------------------------------------------------------------

void main_gui::StartCreateMessage() {
    if (!game_save) return;
    PlaySound(SoundType::button_click);
    // The limit is tested before the place, so a player at the limit gets the window leading to
    // the own messages even where nothing could be written.
    if (static_cast<int>(game_save->my_messages.size()) >= max_messages_count) {
        set_active("game/player_controls", false);
        message_windows.max_messages = true;
        return;
    }
    const character* c = GetCurPlayer();
    // MessageSend needs the planet underfoot, so writing is refused here, while the controls are
    // still on and no window has to be undone.
    if (!c || !c->cur_planet) {
        SetAlert(AlertType::cant_send_message);
        return;
    }
    set_active("game/player_controls", false);
    m_message_text.clear();
    message_windows.send_message = true;
}

void main_gui::MessageInput(std::string text) {
    // An overlong text is kept as typed and not cut; MessageSendable then holds it back until the
    // player shortens it.
    m_message_text = std::move(text);
}

bool main_gui::MessageSendable() const {
    // Both ends count in characters: one is enough, and exactly message_max_length still passes.
    const int n = text_length(m_message_text);
    return n > 0 && n <= message_max_length;
}

void main_gui::MessageSend() {
    character* c = GetCurPlayer();
    message_manager* mm = m_messages.get();
    const planet_ground* ground = c ? c->cur_planet.get() : nullptr;
    const PlanetData* planet = ground ? planet_record(&ground->owner()) : nullptr;
    const platform::object* cam = m_camera_rig.get();
    // Everything is looked up before anything changes, so if one piece is missing the window stays
    // open with its text intact.
    if (!MessageSendable() || !mm || !planet || !cam) return;
    PlaySound(SoundType::button_click);
    // The position handed over lies five units in front of the camera. The text has to be read
    // here, before CloseSendMessage empties it.
    mm->CreateMessage(*planet, cam->position() + cam->forward() * 5.0f, m_message_text);
    CloseSendMessage();
}

// Plays no sound itself: MessageSend and the close button each play the click first, so one press
// gives one click.
void main_gui::CloseSendMessage() {
    m_message_text.clear();
    message_windows.send_message = false;
    set_active("game/player_controls", true);
}

void main_gui::CloseMaxMessageWindow() {
    PlaySound(SoundType::button_click);
    message_windows.max_messages = false;
    set_active("game/player_controls", true);
}

void main_gui::OpenMessageList() {
    PlaySound(SoundType::button_click);
    // The controls went off when the limit window opened and stay off while the player moves
    // between it and the list; CloseMaxMessageWindow turns them back on.
    message_windows.max_messages = false;
    message_windows.messages_list = true;
}

void main_gui::CloseMessageList() {
    PlaySound(SoundType::button_click);
    message_windows.messages_list = false;
    message_windows.max_messages = true;
}

void main_gui::RemoveMessage(const MessageData& d) {
    PlaySound(SoundType::button_click);
    // The manager gets a temporary copy, so its argument does not refer into the record that is
    // being removed.
    if (message_manager* mm = m_messages.get()) mm->RemoveMessage(MessageData(d));
}

// --- menus ----------------------------------------------------------------------------------

void main_gui::OpenOwnerMessageMenu() {
    // Each of the two openers sets its own flag and clears the other, so the menus are not both
    // marked open.
    set_active("game/player_controls", false);
    message_windows.owner_menu = true;
    message_windows.other_menu = false;
}

void main_gui::OpenOtherMessageMenu() {
    set_active("game/player_controls", false);
    message_windows.other_menu = true;
    message_windows.owner_menu = false;
}

void main_gui::RemoveMessage() {
    PlaySound(SoundType::button_click);
    if (message_manager* mm = m_messages.get()) mm->RemoveCurMessage();
    CloseMessageMenus();
}

void main_gui::ReportToMessage() {
    PlaySound(SoundType::button_click);
    // Unlike RemoveMessage, this leaves the menu flags alone, so the report itself does not turn
    // the controls back on; CloseMessageMenus does that.
    if (message_manager* mm = m_messages.get()) mm->ReportToCurMessage();
}

void main_gui::CloseMessageMenus() {
    message_windows.owner_menu = message_windows.other_menu = false;
    set_active("game/player_controls", true);
}

// --- drawing --------------------------------------------------------------------------------

// Inside the bottom panel of the on-foot HUD, beside the build button.
void main_gui::draw_message_button(float width) {
    const platform::object* game = panel("game/player_controls/control_panel/game");
    // The windows here switch off "game/player_controls", an ancestor of this panel, so the button
    // disappears while one of them is open.
    if (!m_messages || !game || !game->active_in_hierarchy()) return;
    if (skin::button("game/player_controls/control_panel/game/message",
                     services.texts->GetWorld(WorldLabel::write_message), width))
        StartCreateMessage();
}

// Clear of the HUD's buttons: above the bottom row held sideways (it grows
// with the call-ship and board buttons), in the open middle right of the
// screen held upright.
void main_gui::draw_message_popup(float clear_above) {
    const message_manager* mm = m_messages.get();
    if (!mm || mm->popup_alpha <= 0.01f) return;
    const platform::vec2 screen = platform::ui::screen_size();
    const bool portrait = screen.x < screen.y;
    // Anchor and pivot work as a pair. Upright, the popup's right edge sits at 98% of the width
    // and its middle at half height. Sideways, its bottom edge sits at clear_above but no lower
    // than 0.8: 0.9 becomes 0.8, while 0.7 stays.
    const platform::vec2 anchor =
        portrait ? platform::vec2(0.98f, 0.5f) : platform::vec2(0.5f, std::min(clear_above, 0.8f));
    const platform::vec2 pivot = portrait ? platform::vec2(1.0f, 0.5f) : platform::vec2(0.5f, 1.0f);
    const float width = portrait ? screen.x * 0.6f : skin::panel_width(0.45f, 460.0f);
    skin::push_alpha(mm->popup_alpha);
    if (skin::begin_panel("game/messages/message/window", anchor, pivot, width, skin::panel_style::glass)) {
        skin::wrapped(mm->popup_text);
        // A popup can still be visible through its alpha when popup_open is already false; it then
        // shows the text without a close button.
        if (mm->popup_open &&
            skin::button("game/messages/message/window/close", services.texts->GetWorld(WorldLabel::close))) {
            PlaySound(SoundType::button_click);
            m_messages->CloseMessage();
        }
    }
    skin::end_panel();
    skin::pop_alpha();
}

// The flags are tested in a fixed order and one window at most is drawn per call. A button that
// changes the flags does not switch branches midway; the next window appears on the next call.
void main_gui::draw_message_windows() {
    const localizator& t = *services.texts;
    message_screens& w = message_windows;
    if (w.send_message) {
        if (begin_window("game/messages/send_message")) {
            skin::title(t.GetWorld(WorldLabel::messages), 1.2f);
            char buffer[1024] = {};
            // The copy stops one byte short of the zeroed buffer, so the text is terminated at any
            // length. With the limit at 250, even four-byte characters need only 1000 bytes, which
            // leaves room to type past the limit and see the counter turn red.
            std::strncpy(buffer, m_message_text.c_str(), sizeof buffer - 1);
            // One line to type on, the whole text wrapped above it.
            if (!m_message_text.empty()) skin::wrapped(m_message_text, skin::tone::dim);
            ImGui::SetNextItemWidth(-1.0f);
            if (ImGui::InputText("##game/messages/send_message/window/input", buffer, sizeof buffer))
                MessageInput(buffer);
            // Findable by its path, so a test can tap it; a scripted press focuses it for typing.
            if (platform::ui::scripted("game/messages/send_message/window/input"))
                ImGui::SetKeyboardFocusHere(-1);
            // Counted after the input field has run, so the counter and the send button already
            // reflect what was typed in this frame.
            const int n = text_length(m_message_text);
            // White while the text fits, red once it is too long.
            const std::string counter = platform::cat(n, "/", message_max_length);
            ImGui::PushStyleColor(ImGuiCol_Text, n > message_max_length ? ImVec4(1.0f, 0.0f, 0.0f, 1.0f)
                                                                        : ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
            ImGui::TextUnformatted(counter.c_str(), counter.c_str() + counter.size());
            ImGui::PopStyleColor();
            // The button is missing, not greyed out, while the text is empty or too long.
            if (MessageSendable() &&
                skin::button("game/messages/send_message/window/send", t.GetWorld(WorldLabel::send_message),
                             0.0f, skin::tone::accent))
                MessageSend();
            if (skin::button("game/messages/send_message/window/close", t.GetWorld(WorldLabel::close))) {
                PlaySound(SoundType::button_click);
                CloseSendMessage();
            }
        }
        skin::end_panel();
    } else if (w.max_messages) {
        if (begin_window("game/messages/max_messages")) {
            skin::wrapped(platform::cat(t.GetWorld(WorldLabel::max_messages), " ", max_messages_count));
            if (skin::button("game/messages/max_messages/window/list", t.GetWorld(WorldLabel::own_messages)))
                OpenMessageList();
            if (skin::button("game/messages/max_messages/window/close", t.GetWorld(WorldLabel::close)))
                CloseMaxMessageWindow();
        }
        skin::end_panel();
    } else if (w.messages_list) {
        if (begin_window("game/messages/messages_list")) {
            skin::title(t.GetWorld(WorldLabel::own_messages), 1.2f);
            // Ten messages of 250 characters do not fit a phone: they scroll.
            const float room = platform::ui::screen_size().y * 0.5f;
            // ImGui requires EndChild after BeginChild whatever it returns, which is why the
            // result is not tested.
            ImGui::BeginChild("##game/messages/messages_list/window/list", ImVec2(0.0f, room));
            // A copy: a click removes the record from the list being walked.
            const auto own = game_save ? game_save->my_messages : std::vector<std::shared_ptr<MessageData>>{};
            // The copied shared pointers also keep each record alive until the loop ends, so
            // own[i] stays valid after its removal.
            for (std::size_t i = 0; i < own.size(); ++i) {
                if (!own[i]) continue;
                skin::wrapped(own[i]->message.value_or(""));
                // The index keeps the button paths distinct, since every row carries the same
                // label. After a removal the later rows move up and take over lower indices.
                if (skin::button(platform::cat("game/messages/messages_list/window/list/", i),
                                 t.GetWorld(WorldLabel::remove_message), 0.0f, skin::tone::warning))
                    RemoveMessage(*own[i]);
                ImGui::Spacing();
            }
            ImGui::EndChild();
            if (skin::button("game/messages/messages_list/window/close", t.GetWorld(WorldLabel::close)))
                CloseMessageList();
        }
        skin::end_panel();
    } else if (w.owner_menu || w.other_menu) {
        const message_manager* mm = m_messages.get();
        // The message may be gone while its menu is open; the menu is then drawn without text but
        // can still be closed.
        const message_object* m = mm ? mm->cur_message.get() : nullptr;
        const std::string path =
            w.owner_menu ? "game/messages/owner_message_menu" : "game/messages/other_message_menu";
        if (begin_window(path)) {
            skin::title(t.GetWorld(WorldLabel::messages), 1.2f);
            // The message is read before the buttons are drawn, because RemoveMessage may destroy
            // the object m points to; nothing below may use m.
            if (m) skin::wrapped(m->data.message.value_or(""));
            if (w.owner_menu) {
                if (skin::button(path + "/window/remove", t.GetWorld(WorldLabel::remove_message), 0.0f,
                                 skin::tone::warning))
                    RemoveMessage();
            } else if (skin::button(path + "/window/report", t.GetWorld(WorldLabel::report))) {
                ReportToMessage();
            }
            // Also reached in the frame where remove was pressed and the flags were already
            // cleared; path is a local string, so the rest of the panel still draws consistently.
            if (skin::button(path + "/window/close", t.GetWorld(WorldLabel::close))) {
                PlaySound(SoundType::button_click);
                CloseMessageMenus();
            }
        }
        skin::end_panel();
    }
}
