// The controller's panels in ImGui: the start screen with the privacy panel,
// the splash, and the game HUD. Each panel is drawn while its scene object
// is active, so activating "game" or "start/privacy" is what shows them.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bases/base_building.h"
#include "game/dead_screen.h"
#include "game/main_gui.h"
#include "hud/natification_service.h"
#include "hud/settings.h"
#include "items/item_screens.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "ship/ship_controls.h"
#include "texts/localizator.h"
#include "universe/planet_info.h"

namespace skin = platform::skin;

namespace {

bool shown(const platform::object* o) {
    return o && o->active_in_hierarchy();
}

}  // namespace

bool main_gui::ModalScreenOpen() const {
    if (m_map_open || save_damaged || DialogOpen()) return true;
    if (const dead_screen* d = m_dead_screen.get(); d && d->shown()) return true;
    if (m_item_screens && m_item_screens->any_open()) return true;
    if (const base_building* b = m_bases.get(); b && b->AnyWindowOpen()) return true;
    if (message_windows.any()) return true;
    if (ShipEditorOpen()) return true;
    if (const settings* st = m_settings.get(); st && st->owner().active_in_hierarchy()) return true;
    const natification_service* n = m_natif.get();
    return n && n->owner().active_in_hierarchy() && n->blueprint.shown;
}

// The layering rule: a modal screen hides the HUD below it and the on-foot
// controls stop taking touches (and keys); banners and alerts are drawn last
// in the reserved band along the top, which every panel leaves free.
void main_gui::DrawUI() {
    if (!m_started || !services.texts) return;
    namespace ui = platform::ui;
    const bool game = shown(panel("game"));
    if (game && services.input) PadMenuButtons(*services.input);
    const bool modal = game && ModalScreenOpen();
    if (player_session* s = m_session.get())
        if (player_controls* pc = s->controls()) pc->suspended = modal;
    ui::set_layer(ui::layer::hud);
    if (shown(panel("start"))) draw_start();
    if (game && !modal) {
        draw_hud();
        draw_quests(true, false);  // the call panel
    }
    ui::set_layer(ui::layer::modal);
    if (game) {
        if (m_map_open)
            draw_space_map();
        else if (m_item_screens && m_item_screens->any_open())
            m_item_screens->draw();  // they bring their own money panel and close button
        draw_dialogs();
        if (base_building* b = m_bases.get()) b->Draw();
        draw_message_windows();
        if (ShipEditorOpen()) draw_ship_editor();
        draw_quests(false, true);
        draw_dead_screen();
    }
    if (shown(panel("start/splash"))) draw_splash();
    ui::set_layer(ui::layer::band);
    if (game) draw_quests(false, false);
    if (natification_service* n = m_natif.get(); n && n->owner().active_in_hierarchy())
        n->Draw("natifications");
    ui::set_layer(ui::layer::hud);
}

// Start opens and closes the settings; B closes whatever screen is up.
void main_gui::PadMenuButtons(const platform::input_state& in) {
    using platform::pad_button;
    const settings* st = m_settings.get();
    const bool settings_up = st && st->owner().active_in_hierarchy();
    if (in.pad_pressed(pad_button::start)) settings_up ? CloseSettings() : OpenSettings();
    if (!in.pad_pressed(pad_button::b)) return;
    if (settings_up)
        CloseSettings();
    else if (m_map_open)
        CloseSpaceMap();
    else if (m_item_screens && m_item_screens->any_open())
        CloseInventory();
}

void main_gui::draw_start() {
    const localizator& t = *services.texts;
    if (shown(panel("start/privacy"))) {
        // A dialog: the title waits under it with the rest of the screen.
        platform::ui::set_layer(platform::ui::layer::modal);
        skin::modal_backdrop("start/privacy/backdrop", 0.35f);
        if (skin::begin_panel("start/privacy/window", {0.5f, 0.55f}, {0.5f, 0.5f},
                              skin::panel_width(0.9f, 560.0f), skin::panel_style::modal)) {
            skin::centred(t.GetWorld(WorldLabel::privacy_title), skin::tone::accent, 1.3f);
            ImGui::Spacing();
            skin::wrapped(t.GetWorld(WorldLabel::privacy_text));
            ImGui::Spacing();
            if (skin::button("start/privacy/read", t.GetWorld(WorldLabel::privacy_read))) PrivacyRead();
            if (skin::button("start/privacy/accept", t.GetWorld(WorldLabel::privacy_accept), 0.0f,
                             skin::tone::accent))
                PrivacyAccept();
        }
        skin::end_panel();
        platform::ui::set_layer(platform::ui::layer::hud);
        return;  // the start button waits until the policy is accepted
    }

    if (skin::begin_panel("start/title", {0.5f, 0.1f}, {0.5f, 0.0f}, 0.0f, skin::panel_style::clear)) {
        skin::centred("VELMORA", skin::tone::normal, 2.8f);
    }
    skin::end_panel();

    if (shown(panel("start/start_game"))) {
        if (skin::begin_panel("start/buttons", {0.5f, 0.88f}, {0.5f, 1.0f}, skin::panel_width(0.7f, 360.0f),
                              skin::panel_style::clear)) {
            if (skin::button("start/start_game", t.GetWorld(WorldLabel::start_game), 0.0f,
                             skin::tone::accent))
                StartGame();
        }
        skin::end_panel();
    }
}

void main_gui::draw_splash() {
    const platform::object* splash = panel("start/splash");
    const splash_fade* fade = splash ? splash->get<splash_fade>() : nullptr;
    const float alpha = fade ? fade->alpha : 1.0f;
    skin::modal_backdrop("start/splash/backdrop", alpha);
    skin::push_alpha(alpha);
    // The loading screen: a bar that moves as the world's steps are done.
    const float w = skin::panel_width(0.7f, 420.0f);
    if (skin::begin_panel("start/splash/text", {0.5f, 0.5f}, {0.5f, 0.5f}, w, skin::panel_style::clear)) {
        skin::centred("VELMORA", skin::tone::normal, 2.2f);
        skin::centred(services.texts->GetWorld(WorldLabel::loading), skin::tone::dim);
        ImGui::Spacing();
        const float progress = game_save || world_built ? LoadingProgress() : 0.0f;
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(0.20f, 0.72f, 0.90f, 1.0f));
        ImGui::ProgressBar(progress, ImVec2(-1.0f, ImGui::GetFontSize() * 0.6f), "");
        ImGui::PopStyleColor();
        skin::centred(std::to_string(std::lround(progress * 100.0f)) + "%", skin::tone::dim);
    }
    skin::end_panel();
    skin::pop_alpha();
}

float main_gui::text_button_width(std::string_view label) {
    return ImGui::CalcTextSize(label.data(), label.data() + label.size()).x +
           ImGui::GetStyle().FramePadding.x * 2.5f;
}

void main_gui::draw_hud() {
    namespace ui = platform::ui;
    const localizator& t = *services.texts;
    draw_trackers();
    draw_player();
    // The left column under the band: on foot the health bars, then the money panel.
    const platform::vec2 screen = ui::screen_size();
    const float room_h = std::max(screen.y - ui::band_height(), 1.0f);
    const float s = ui::scale();
    const float bars_right = GetCurPlayer() ? player_session::k_bars_right * s : 0.0f;
    const float money_top = (GetCurPlayer() ? 104.0f : 8.0f) * s / room_h;
    platform::vec2 money_max(0.0f, ui::band_height());
    if (game_save && skin::begin_panel("game/money_panel", {0.02f, money_top}, {0.0f, 0.0f}, 0.0f,
                                       skin::panel_style::glass)) {
        skin::chip(t.GetWorld(WorldLabel::money), std::to_string(game_save->money), skin::tone::warning);
        skin::chip(t.GetWorld(WorldLabel::datas), std::to_string(game_save->datas), skin::tone::accent);
        money_max = platform::vec2(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                                   ImGui::GetWindowPos().y + ImGui::GetWindowSize().y);
    }
    skin::end_panel();

    // A phone held upright has no room for a row of screen buttons along the
    // top: they stack down the left edge under the money panel instead, and
    // the bottom button moves left of the touch buttons' columns. Held
    // sideways they flow along the top right of the left column, in as many
    // rows as their labels need.
    const bool portrait = screen.x < screen.y;
    const float gap = 12.0f * s;
    const float column_right = std::max(bars_right, GetCurPlayer() ? 0.0f : money_max.x);
    const platform::vec2 menu_anchor =
        portrait ? platform::vec2(0.02f, (money_max.y + gap - ui::band_height()) / room_h)
                 : platform::vec2(0.98f, 0.01f);
    const platform::vec2 menu_pivot = portrait ? platform::vec2(0.0f, 0.0f) : platform::vec2(1.0f, 0.0f);
    const float row_w = portrait ? 0.0f : screen.x * 0.98f - column_right - gap;
    float menu_bottom = 0.0f, menu_left = screen.x;
    if (skin::begin_panel("game/panel", menu_anchor, menu_pivot, row_w, skin::panel_style::clear)) {
        draw_map_hud_buttons(!portrait);
        menu_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
        menu_left = ImGui::GetWindowPos().x;
    }
    skin::end_panel();
    if (player_session* ps = m_session.get())
        if (player_controls* pc = ps->controls()) pc->top_clear = portrait ? 0.0f : menu_bottom;
    if (ship_controls* sc = m_ship_controls.get()) sc->top_clear = portrait ? 0.0f : menu_bottom;
    // The planet in view: under the row of screen buttons when they run along
    // the top, else in the top right corner the column leaves free.
    if (const planet_info* pi = m_planet_info.get(); pi && pi->owner().active_in_hierarchy())
        pi->Draw(portrait ? platform::vec2(screen.x * 0.98f, ui::band_height() + gap)
                          : platform::vec2(screen.x * 0.5f, std::max(menu_bottom, ui::band_height()) + gap),
                 portrait);
    // The task hint below them in the left column (not while building: the
    // building panel has that column's foot).
    if (!BuildingOpen()) {
        // Held sideways the hint is wider than the column when the column
        // is narrow: then it also keeps below the row of buttons (labels
        // in some languages wrap the row in two).
        const float hint_w =
            portrait ? screen.x * 0.5f : std::max(column_right, skin::panel_width(0.3f, 360.0f));
        const bool under_row = !portrait && screen.x * 0.02f + hint_w > menu_left;
        const float hint_top =
            (portrait || under_row ? std::max(menu_bottom, money_max.y) : money_max.y) + gap;
        draw_task_hint({0.02f, (hint_top - ui::band_height()) / room_h}, hint_w);
    }

    // On foot, building and writing share the bottom row.
    const platform::object* on_foot = panel("game/player_controls/control_panel/game");
    const bool pair = bases() && messages() && shown(on_foot);
    const float bottom_w = portrait ? screen.x * (pair ? 0.5f : 0.38f) : skin::panel_width(0.6f, 320.0f);
    const platform::vec2 bottom_anchor =
        portrait ? platform::vec2(0.02f, 0.96f) : platform::vec2(0.5f, 0.96f);
    const platform::vec2 bottom_pivot = portrait ? platform::vec2(0.0f, 1.0f) : platform::vec2(0.5f, 1.0f);
    float bottom_top = screen.y;  // where the bottom row begins, once drawn
    if (shown(panel("game/player_controls")) && BuildingOpen()) {
        draw_building_panel();  // in the left column, clear of the aim
    } else if (shown(panel("game/player_controls"))) {
        if (skin::begin_panel("game/player_controls", bottom_anchor, bottom_pivot, bottom_w,
                              skin::panel_style::clear)) {
            bottom_top = ImGui::GetWindowPos().y;
            // The board button shows only while the player aims at the ship beside them.
            if (aiming_at_ship() &&
                skin::button("game/player_controls/interactable_root/interact",
                             t.GetWorld(WorldLabel::board_ship), 0.0f, skin::tone::accent))
                BoardShipButton();
            const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
            draw_building_buttons(pair ? half : 0.0f);
            if (pair) ImGui::SameLine();
            draw_message_button(pair ? half : 0.0f);
            draw_call_ship_buttons();
        }
        skin::end_panel();
    }
    draw_message_popup((bottom_top - gap - ui::band_height()) / room_h);
    if (shown(panel("game/ship_controls"))) draw_ship();

    // The save indicator sits just above the bottom button, or above the
    // right end of the ship's buttons (the task hint may reach down to their
    // left end).
    if (shown(panel("saving"))) {
        platform::vec2 at(screen.x * 0.02f,
                          ui::band_height() + room_h * 0.96f -
                              (skin::button_height() + 2.0f * ImGui::GetStyle().WindowPadding.y + gap));
        platform::vec2 pivot(0.0f, 1.0f);
        if (const ship_controls* sc = m_ship_controls.get(); sc && shown(panel("game/ship_controls"))) {
            at = platform::vec2(sc->panel_right, sc->panel_top - gap);
            pivot = platform::vec2(1.0f, 1.0f);
        }
        if (skin::begin_panel("saving", {at.x / screen.x, (at.y - ui::band_height()) / room_h}, pivot, 0.0f,
                              skin::panel_style::glass))
            skin::text(t.GetWorld(WorldLabel::saving), skin::tone::good);
        skin::end_panel();
    }
}

// Dialogs of the game screen: the unreadable-save notice and the settings.
void main_gui::draw_dialogs() {
    const localizator& t = *services.texts;
    if (save_damaged) {
        skin::modal_backdrop("game/save_damaged/backdrop", 0.45f);
        if (skin::begin_panel("game/save_damaged", {0.5f, 0.5f}, {0.5f, 0.5f},
                              skin::panel_width(0.85f, 520.0f), skin::panel_style::modal)) {
            skin::wrapped(
                t.GetWorld(save_left_in_place ? WorldLabel::save_left_in_place : WorldLabel::save_damaged),
                skin::tone::warning);
            ImGui::Spacing();
            if (skin::button("game/save_damaged/ok", t.GetWorld(WorldLabel::ok), 0.0f, skin::tone::accent)) {
                PlaySound(SoundType::button_click);
                save_damaged = false;
            }
        }
        skin::end_panel();
    }

    if (settings* st = m_settings.get(); st && st->owner().active_in_hierarchy())
        st->Draw(t, "game/settings", [this] { CloseSettings(); });
}
