/*
 * Queues the player's notices, times them and draws them. The head of a queue fills a view struct
 * that Draw reads, and it stays in the queue until its end method removes it and shows the next
 * one. That is why a push that leaves exactly one entry means nothing of that kind was on screen.
 * on_update ages only the banner InBand picks and Draw paints that same one, while the blueprint
 * window is drawn apart from the band. The place banner has a view but no queue.
 */
#include "hud/natification_service.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "hud/sound_manager.h"
#include "items/inventory.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

// The one rule of the three queues: the head is on screen. Returns true when
// `entry` became the head, so it is shown now.
template <class T>
bool enqueue(std::vector<T>& queue, T entry) {
    queue.push_back(std::move(entry));
    // Counts the entry just added: one means it is the head, while two or more means an earlier
    // one is still showing and its end method will bring this one up.
    return queue.size() == 1;
}

// Drops the head that was shown. Returns true when a next one is waiting.
template <class T>
bool dequeue(std::vector<T>& queue) {
    // An end method may be called with nothing queued; erasing from an empty vector would be
    // undefined.
    if (queue.empty()) return false;
    queue.erase(queue.begin());
    return !queue.empty();
}

}  // namespace

void natification_service::ShowAlert(AlertType t) {
    // The search includes the head on screen, so repeating the current alert neither queues it
    // again nor restarts its clock.
    if (std::find(alerts_stack.begin(), alerts_stack.end(), t) != alerts_stack.end()) return;
    if (enqueue(alerts_stack, t)) show_first_alert();
}

// Needs a non-empty queue, since it reads the front; both callers make sure of that first. Setting
// the time to zero gives each alert its full duration, however long it waited.
void natification_service::show_first_alert() {
    alert.text = texts ? std::string(texts->GetAllert(alerts_stack.front()))
                       : std::string(localizator::k_missing_text);
    alert.shown = true;
    alert.time = 0.0f;
}

void natification_service::AlertEnd() {
    alert.shown = false;
    if (dequeue(alerts_stack)) show_first_alert();
}

void natification_service::AddItemToInventoryNatif(AddItemNatifData i) {
    // There is no duplicate check here, unlike alerts: gaining the same item twice shows two
    // banners, one after the other.
    if (enqueue(add_items_stack, std::move(i))) show_first_item();
}

void natification_service::show_first_item() {
    // A copy, not a move: the entry must remain as the head until ShowAddItemNatifEnd erases it.
    item.data = add_items_stack.front();
    item.shown = true;
    item.time = 0.0f;
}

void natification_service::ShowAddItemNatifEnd() {
    item.shown = false;
    if (dequeue(add_items_stack)) show_first_item();
}

void natification_service::AddBlueprintNatif(BlueprintNatifData d) {
    if (enqueue(add_blueprintd_stack, std::move(d))) show_first_blueprint();
}

void natification_service::show_first_blueprint() {
    blueprint.shown = true;
    blueprint.data = add_blueprintd_stack.front();
}

void natification_service::CloseAddBlueprintNatif() {
    blueprint.shown = false;
    // Hidden first, then shown again if another blueprint waits, so closing one of three leaves
    // the window open on the second.
    if (dequeue(add_blueprintd_stack)) show_first_blueprint();
    if (sound_manager* s = sounds.get()) s->PlaySound(SoundType::button_click);
}

void natification_service::ShowPlaceInfo(PlaceInfoType t, std::string_view n, AtmosphereType atm) {
    place.shown = true;
    place.time = 0.0f;
    place.kind = t;
    place.atm = atm;
    // Clears the kind left by PlayerOnPlanetPlace; otherwise refresh_texts would overwrite the
    // name given here on the next draw.
    place.object.reset();
    place.atmosphere_shown = t == PlaceInfoType::planet;
    place.place_name =
        texts ? std::string(texts->GetPlaceInfoTexts(t)) : std::string(localizator::k_missing_text);
    place.name = std::string(n);
    place.atmosphere =
        texts ? std::string(texts->GetAtmosphereName(atm)) : std::string(localizator::k_missing_text);
}

void natification_service::PlayerOnPlanetPlace(PlanetObjectType t) {
    place.shown = true;
    place.time = 0.0f;
    place.kind = PlaceInfoType::area;
    // Remembering the kind lets refresh_texts rebuild the name in the current language, which it
    // cannot do for a name passed to ShowPlaceInfo.
    place.object = t;
    place.atmosphere_shown = false;
    place.place_name = texts ? std::string(texts->GetPlaceInfoTexts(PlaceInfoType::area))
                             : std::string(localizator::k_missing_text);
    place.name = texts ? std::string(texts->GetPlanetObjectText(t))
                       : std::string(localizator::k_missing_planet_object);
}

// Banners follow the language as they are drawn, so a switch in Settings
// leaves none in the old one.
void natification_service::refresh_texts() {
    // Without a localizator the texts set when the banner was shown stay as they are.
    if (!texts) return;
    if (alert.shown && !alerts_stack.empty()) alert.text = texts->GetAllert(alerts_stack.front());
    if (place.shown) {
        place.place_name = texts->GetPlaceInfoTexts(place.kind);
        place.atmosphere = texts->GetAtmosphereName(place.atm);
        if (place.object) place.name = texts->GetPlanetObjectText(*place.object);
    }
}

natification_service::band_banner natification_service::InBand() const {
    // The order of these tests is the priority. A banner passed over keeps its shown flag and its
    // time, so it appears, or carries on, once those ahead of it have ended.
    if (alert.shown) return band_banner::alert;
    if (item.shown) return band_banner::item;
    if (place.shown) return band_banner::place;
    return band_banner::none;
}

void natification_service::on_update(float dt) {
    // One clock at most moves per call, and time beyond the limit is not carried over. With the
    // default times, an item gained 1 s into an alert appears at about 2.6 s and leaves at about
    // 4.8 s.
    switch (InBand()) {
        case band_banner::alert:
            if ((alert.time += dt) >= alert_time) AlertEnd();
            break;
        case band_banner::item:
            if ((item.time += dt) >= item_time) ShowAddItemNatifEnd();
            break;
        case band_banner::place:
            if ((place.time += dt) >= place_time) place.shown = false;
            break;
        case band_banner::none:
            break;
    }
}

// --- drawing ----------------------------------------------------------------

namespace {

// Fades in over the first 0.25 s and out over the last 0.35 s of `length`.
float fade(float time, float length) {
    const float in = std::clamp(time / 0.25f, 0.0f, 1.0f);
    const float out = std::clamp((length - time) / 0.35f, 0.0f, 1.0f);
    // The smaller ramp wins. For a length of 2.6, time 0.1 gives 0.4 and time 2.425 gives 0.5; a
    // length under 0.6 never reaches full opacity because the ramps overlap.
    return std::min(in, out);
}

ImU32 rgb(std::uint32_t c, float alpha) {
    // The colour is packed as 0xRRGGBB, so 0x33b8e6 becomes 51, 184, 230. Alpha must lie in 0 to
    // 1.
    return IM_COL32((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, static_cast<int>(alpha * 255.0f));
}

// The item's icon colours as a badge; a plain accent badge without a catalogue.
void icon_badge(const item_catalogue* catalogue, const std::optional<item_ref>& ico, float size) {
    const item_icon* icon = catalogue && ico ? catalogue->icon(*ico) : nullptr;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 c(p.x + size * 0.5f, p.y + size * 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Colours given straight to the draw list do not pick up the style's alpha, so it is applied
    // by hand to keep the badge in step with the rest of the panel.
    const float a = ImGui::GetStyle().Alpha;
    dl->AddCircleFilled(c, size * 0.5f, icon ? rgb(icon->color, a) : rgb(0x33b8e6, a));
    dl->AddCircle(c, size * 0.5f, icon ? rgb(icon->accent, a) : rgb(0xffffff, a), 0, size * 0.08f);
    // Draw list shapes take no room in the layout; this reserves the square so that what follows
    // is placed clear of the badge.
    ImGui::Dummy(ImVec2(size, size));
}

}  // namespace

// The band's banner sits in the top strip, centred, one line of its own
// height; the blueprint window is a dialog over everything else.
void natification_service::Draw(std::string_view path) {
    namespace ui = platform::ui;
    // Runs before anything is laid out, so the widths below are fitted to the text in the current
    // language.
    refresh_texts();
    const std::string base(path);
    const platform::vec2 screen = ui::screen_size();
    const float band = ui::band_height();
    // A 600 pixel screen at scale 1 gives 576; a 1920 pixel one stops at 620.
    const float w = std::min(screen.x * 0.96f, 620.0f * ui::scale());
    const auto begin_band = [&](const std::string& id, skin::panel_style style) {
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(w, band));
        return skin::begin_panel(id, {0.5f, 0.0f}, {0.5f, 0.0f}, 0.0f, style);
    };

    ui::set_layer(ui::layer::band);
    switch (InBand()) {
        case band_banner::alert:
            skin::push_alpha(fade(alert.time, alert_time));
            if (begin_band(base + "/alerts", skin::panel_style::warning)) {
                skin::text("!", skin::tone::warning);
                ImGui::SameLine();
                skin::fitted(base + "/alerts", alert.text,
                             w - ImGui::GetCursorPosX() - ImGui::GetStyle().WindowPadding.x);
            }
            // Called whatever begin_band returned, as is pop_alpha, so that each begin and push
            // keeps its partner.
            skin::end_panel();
            skin::pop_alpha();
            break;
        case band_banner::item:
            skin::push_alpha(fade(item.time, item_time));
            if (begin_band(base + "/add_to_inventory", skin::panel_style::card)) {
                icon_badge(catalogue, item.data.ico, ImGui::GetFrameHeight());
                ImGui::SameLine();
                ImGui::BeginGroup();
                skin::text(texts ? texts->GetWorld(WorldLabel::item_received) : "", skin::tone::dim);
                // Named as drawn when the item is known, in the language of the moment.
                skin::text(item.data.ico && texts ? item_name(*texts, *item.data.ico) : item.data.item_name);
                ImGui::EndGroup();
                ImGui::SameLine();
                skin::text("+" + item.data.count, skin::tone::good);
            }
            skin::end_panel();
            skin::pop_alpha();
            break;
        case band_banner::place:
            skin::push_alpha(fade(place.time, place_time));
            if (begin_band(base + "/place_info", skin::panel_style::glass)) {
                const float line_w = w - 2.0f * ImGui::GetStyle().WindowPadding.x;
                skin::fitted(base + "/place_info", place.place_name + "  " + place.name, line_w,
                             skin::tone::accent, 1.15f, true);
                if (place.atmosphere_shown) {
                    const std::string line =
                        std::string(texts ? texts->GetWorld(WorldLabel::atmosphere) : "") + ": " +
                        place.atmosphere;
                    skin::fitted(base + "/place_info", line, line_w, skin::tone::dim, 1.0f, true);
                }
            }
            skin::end_panel();
            skin::pop_alpha();
            break;
        case band_banner::none:
            break;
    }

    // Outside the switch, so the window can be up together with a band banner.
    if (blueprint.shown) {
        ui::set_layer(ui::layer::modal);
        skin::modal_backdrop(base + "/bluprint_natif/backdrop", 0.45f);
        if (skin::begin_panel(base + "/bluprint_natif/window", {0.5f, 0.5f}, {0.5f, 0.5f},
                              skin::panel_width(0.8f, 460.0f), skin::panel_style::modal)) {
            skin::centred(texts ? texts->GetWorld(WorldLabel::new_blueprint) : "", skin::tone::accent, 1.2f);
            const float icon = skin::button_height() * 1.4f;
            // Centres by hand: a 60 wide badge in a 460 wide window starts at 200.
            ImGui::SetCursorPosX((ImGui::GetWindowSize().x - icon) * 0.5f);
            icon_badge(catalogue, blueprint.data.ico, icon);
            skin::centred(blueprint.data.b_name, skin::tone::normal, 1.2f);
            ImGui::Spacing();
            // Comes last in the panel because closing may put the next blueprint into the view at
            // once; its name and badge are then drawn from the next frame.
            if (skin::button(base + "/bluprint_natif/window/close",
                             texts ? texts->GetWorld(WorldLabel::ok) : "OK", 0.0f, skin::tone::accent))
                CloseAddBlueprintNatif();
        }
        skin::end_panel();
        ui::set_layer(ui::layer::band);
    }
}
