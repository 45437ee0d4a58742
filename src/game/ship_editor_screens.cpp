// The ship editor's windows: one at a time, in the editor's own panel (the
// right-hand column held sideways, the bottom of the screen held upright,
// so the ship stays in view), every button on a "ship_editor/..." path.
#include <imgui.h>

#include <cstring>
#include <string>

#include "game/main_gui.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "ship_editor/spaceshp_building.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

// Copies the localizator's text into a string of its own, so the result can be kept or joined
// without regard to where the localizator stores its words.
std::string word(const localizator& t, WorldLabel l) {
    return std::string(t.GetWorld(l));
}

// A block type without a text entry falls back to the template's id, so its button still gets a
// label to tell it by.
std::string part_label(const localizator& t, const ship_part_template& p) {
    const SpaceshipPartText* pt = t.GetShipBlockText(p.block_type);
    return pt ? pt->block_name : p.id;
}

// Materials have no lookup of their own here: the enum value is wrapped as a raw_material item_ref
// and named through item_name, like other items.
std::string material_label(const localizator& t, RawMaterialType m) {
    return item_name(t, item_ref{item_kind::raw_material, static_cast<std::int32_t>(m)});
}

// "Steel 4/10" lines, the short ones in the warning colour.
void need_rows(const localizator& t, const std::vector<need_row>& rows) {
    // The heading is drawn before the rows are looked at, so a part that needs nothing still shows
    // it with no lines below.
    skin::text(word(t, WorldLabel::ingredients), skin::tone::dim);
    // The amount needed comes first and the amount held second: a need of 4 with 10 held reads
    // "4/10". Each row takes its own tone from enough(), so one short material does not colour the
    // others.
    for (const need_row& r : rows)
        skin::text(platform::cat(material_label(t, r.material), "  ", r.need, "/", r.held),
                   r.enough() ? skin::tone::good : skin::tone::warning);
}

// One line under a part button: what it costs, short items marked.
std::string cost_line(const localizator& t, const std::vector<need_row>& rows) {
    // Everything is joined into one string, so the caller can give the line only a single tone; it
    // picks that tone with all_enough.
    std::string s;
    for (const need_row& r : rows) {
        // The separator goes in only once there is text before it, so two rows give "A 4/10 · B
        // 2/1" with none at either end, and no rows give an empty string.
        if (!s.empty()) s += " · ";
        s += platform::cat(material_label(t, r.material), " ", r.need, "/", r.held);
    }
    return s;
}

// One short row is enough to fail the whole list. An empty list passes, so a part without costs
// counts as affordable.
bool all_enough(const std::vector<need_row>& rows) {
    for (const need_row& r : rows)
        if (!r.enough()) return false;
    return true;
}

}  // namespace

void main_gui::draw_ship_editor() {
    spaceshp_building* e = ship_editor();
    // Both ways out come before begin_panel, so leaving here does not unbalance the begin and end
    // pair.
    if (!e || !services.texts) return;
    const localizator& t = *services.texts;
    const platform::vec2 screen = platform::ui::screen_size();
    // The comparison is strict, so a square screen is laid out as a landscape one.
    const bool portrait = screen.x < screen.y;
    using w = ship_editor_window;
    // These windows sit in the centre. A new window that is not added here gets the editing
    // position at the side or the bottom.
    const bool choosing = e->window == w::create_load || e->window == w::create_name ||
                          e->window == w::load || e->window == w::cabin_select || e->window == w::cabin_info;
    // The choice of a design comes first, in the middle; the editing
    // windows keep to one side of the ship.
    platform::vec2 anchor(0.98f, 0.02f), pivot(1.0f, 0.0f);
    float width = skin::panel_width(0.8f, 600.0f);
    // The centred layout is tested before portrait, so the choice windows stay in the middle on an
    // upright screen too.
    if (choosing) {
        anchor = {0.5f, 0.5f};
        pivot = {0.5f, 0.5f};
        width = skin::panel_width(0.8f, 440.0f);
    } else if (portrait) {
        anchor = {0.5f, 0.99f};
        pivot = {0.5f, 1.0f};
        width = screen.x * 0.96f;
    }
    // Width of one of two buttons sharing a line: the panel less its padding on both sides and one
    // gap. With a width of 384, padding 8 and spacing 8 this is (384 - 16 - 8) / 2 = 180.
    const float half = [&] {
        return (width - ImGui::GetStyle().WindowPadding.x * 2.0f - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    }();
    // The same sum for three buttons, which have two gaps between them: (384 - 16 - 16) / 3, a
    // little over 117. A wider value would push the third button past the panel's edge.
    const float third =
        (width - ImGui::GetStyle().WindowPadding.x * 2.0f - ImGui::GetStyle().ItemSpacing.x * 2.0f) / 3.0f;
    if (skin::begin_panel("ship_editor", anchor, pivot, width, skin::panel_style::card)) {
        // The window is read once per frame. When a button's handler switches to another window,
        // the rest of the old one is still drawn and the new one appears on the next frame, so
        // code after a handler must cope with the changed state.
        switch (e->window) {
            case w::none:
                break;
            case w::create_load:
                skin::title(word(t, WorldLabel::ship_editor), 1.3f);
                if (skin::button("ship_editor/new", word(t, WorldLabel::new_ship), 0.0f, skin::tone::accent))
                    e->CreateNewShipButton();
                if (skin::button("ship_editor/load", word(t, WorldLabel::load_ship))) e->OpenShipForEdit();
                if (skin::button("ship_editor/close", word(t, WorldLabel::close)))
                    e->CloseCreateLoadBuilder();
                break;
            case w::create_name: {
                skin::text(word(t, WorldLabel::ship_name));
                // The buffer is filled from temp_ship_name again each frame. It starts zeroed and
                // at most 63 of its 64 bytes are copied, so the last byte stays zero and ends the
                // string even when the name is longer.
                char buffer[64] = {};
                std::strncpy(buffer, e->temp_ship_name.c_str(), sizeof buffer - 1);
                ImGui::SetNextItemWidth(-1.0f);
                // InputText returns true only on frames where the text was edited, so the editor
                // is told of changes and not called every frame.
                if (ImGui::InputText("##ship_editor/name", buffer, sizeof buffer)) e->SetShipName(buffer);
                ImGui::Spacing();
                if (skin::button("ship_editor/name/ok", word(t, WorldLabel::ok), half, skin::tone::accent))
                    e->ShipNameInputOk();
                ImGui::SameLine();
                if (skin::button("ship_editor/name/cancel", word(t, WorldLabel::cancel), half))
                    e->CancelShipNameInput();
                break;
            }
            case w::load: {
                skin::title(word(t, WorldLabel::load_ship), 1.2f);
                int i = 0;
                for (const std::shared_ptr<SpaceshipData>& d : e->SavedShips()) {
                    // A saved design without a name is listed as a dash. The button path uses the
                    // running index, so unnamed ships or ships sharing a name still have separate
                    // paths.
                    const std::string name = d->ship_name.value_or("—");
                    if (skin::button(platform::cat("ship_editor/load/", i++), name))
                        e->LoadShipForBuilding(d);
                }
                if (skin::button("ship_editor/load/back", word(t, WorldLabel::back))) e->CloseLoadShipList();
                break;
            }
            case w::cabin_select: {
                skin::title(word(t, WorldLabel::choose_cabin), 1.2f);
                int i = 0;
                for (const ship_part_template* c : e->CabinList())
                    if (skin::button(platform::cat("ship_editor/cabin/", i++), part_label(t, *c)))
                        e->SelectCabinForNewShip(c->block_type);
                if (skin::button("ship_editor/cabin/back", word(t, WorldLabel::back))) e->CancelCabinSelect();
                break;
            }
            case w::cabin_info:
                // The pointer is read for the title and the cost before the buttons are drawn and
                // not after, so a handler that clears or replaces the chosen cabin leaves nothing
                // stale in use here.
                if (const ship_part_template* c = e->temp_ship_block) {
                    skin::title(part_label(t, *c), 1.2f);
                    need_rows(t, e->NeedRows(*c, 1));
                    ImGui::Spacing();
                    if (skin::button("ship_editor/cabin/build", word(t, WorldLabel::build_cabin), half,
                                     skin::tone::accent))
                        e->CreateCabinForNewShip();
                    ImGui::SameLine();
                    if (skin::button("ship_editor/cabin/cancel", word(t, WorldLabel::back), half))
                        e->CencelCreateCabin();
                }
                break;
            case w::part_select: {
                const std::pair<ShipBlockCategory, std::pair<const char*, WorldLabel>> tabs[] = {
                    {ShipBlockCategory::body, {"ship_editor/tab/body", WorldLabel::bodies}},
                    {ShipBlockCategory::wing, {"ship_editor/tab/wing", WorldLabel::wings}},
                    {ShipBlockCategory::traser, {"ship_editor/tab/tracer", WorldLabel::tracers}}};
                bool first = true;
                for (const auto& [cat, tab] : tabs) {
                    // SameLine goes before every tab but the first, which keeps the three on one
                    // line without trailing into the list below.
                    if (!first) ImGui::SameLine();
                    first = false;
                    // A press changes e->tab after this button's tone was chosen, but before the
                    // list below reads it. The list switches in this same frame, while the
                    // highlight on the tabs settles on the next.
                    if (skin::button(tab.first, word(t, tab.second), third,
                                     e->tab == cat ? skin::tone::accent : skin::tone::dim))
                        e->tab = cat;
                }
                int i = 0;
                // The list takes 15% of the height upright and 45% sideways, but no more than six
                // buttons' height. A portrait screen 800 high gives 120 unless six buttons are
                // lower than that. Longer lists scroll inside the child.
                const float list_h =
                    std::min(screen.y * (portrait ? 0.15f : 0.45f), 6.0f * skin::button_height());
                ImGui::BeginChild("ship_editor/parts", ImVec2(0.0f, list_h), false);
                for (const ship_part_template* p : e->PartList(e->tab)) {
                    // The rows are worked out once per part and shared by the button's tone, the
                    // cost text and its tone, so the three agree.
                    const auto rows = e->NeedRows(*p, 1);
                    // A part that cannot be paid for is only dimmed: the button still works and
                    // selects it for building.
                    if (skin::button(platform::cat("ship_editor/part/", i++), part_label(t, *p), 0.0f,
                                     all_enough(rows) ? skin::tone::normal : skin::tone::dim))
                        e->SelectBlockForBuilding(p->block_type);
                    // The button's path has already advanced i, so i - 1 names the same part: the
                    // first one has "ship_editor/part/0" and "ship_editor/part/0/cost".
                    skin::fitted(platform::cat("ship_editor/part/", i - 1, "/cost"), cost_line(t, rows),
                                 ImGui::GetContentRegionAvail().x,
                                 all_enough(rows) ? skin::tone::dim : skin::tone::warning, 0.85f);
                }
                // ImGui wants EndChild after every BeginChild, whatever that returned, so it stays
                // outside any condition.
                ImGui::EndChild();
                if (skin::button("ship_editor/delete", word(t, WorldLabel::delete_part), half))
                    e->OpenDeletion();
                ImGui::SameLine();
                if (skin::button("ship_editor/edit", word(t, WorldLabel::edit_parts), half))
                    e->OpenEditSelection();
                if (skin::button("ship_editor/fly", word(t, WorldLabel::fly_ship), half, skin::tone::accent))
                    e->UseCurShipForFly();
                ImGui::SameLine();
                // The create_load window uses this path too, with a different handler. They do not
                // clash because one case of the switch is drawn per frame.
                if (skin::button("ship_editor/close", word(t, WorldLabel::exit_editor), half))
                    e->CloseBuilding();
                break;
            }
            case w::block_building: {
                if (const ship_part_template* p = e->temp_part) {
                    skin::title(part_label(t, *p), 1.1f);
                    // The list priced a single part; here the cost is for as many as Copies()
                    // reports, so the rows can differ from the line seen there.
                    need_rows(t, e->NeedRows(*p, e->Copies()));
                }
                skin::wrapped(word(t, WorldLabel::tap_to_place), skin::tone::dim);
                // Taken before the mirror button is handled. After a press, the button's tone and
                // the axis row below still follow the old state for the rest of this frame.
                const bool mirrored = static_cast<bool>(e->temp_mirror_block_obj);
                if (skin::button("ship_editor/mirror", word(t, WorldLabel::mirror), half,
                                 mirrored ? skin::tone::accent : skin::tone::normal))
                    mirrored ? e->ClearMirrorObj() : e->CreateMirrorObject();
                ImGui::SameLine();
                if (skin::button("ship_editor/snap", word(t, WorldLabel::snap), half,
                                 e->snaping ? skin::tone::accent : skin::tone::normal))
                    e->SetSnapping(!e->snaping);
                // A word, then one small button per axis on the same line.
                const char* axes[] = {"x", "y", "z"};
                // Draws one labelled row for x, y and z. chosen(a) decides the highlight and
                // act(a) runs on a press, with a as 0, 1 or 2; the axis letter ends the path, as
                // in "ship_editor/flip/x".
                const auto axis_row = [&](WorldLabel label, const char* path, auto&& chosen, auto&& act) {
                    ImGui::AlignTextToFramePadding();
                    skin::text(word(t, label));
                    ImGui::SameLine();
                    // Measured after the label, so the buttons share what the word leaves. With
                    // 316 left and spacing 8, room is 300 and each button gets 100.
                    const float room =
                        ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x * 2.0f;
                    for (int a = 0; a < 3; ++a) {
                        if (a) ImGui::SameLine();
                        if (skin::button(platform::cat(path, axes[a]), axes[a], room / 3.0f,
                                         chosen(a) ? skin::tone::accent : skin::tone::normal))
                            act(a);
                    }
                };
                // Flipping is a single action with no state to show, so no axis is ever
                // highlighted.
                axis_row(
                    WorldLabel::flip, "ship_editor/flip/", [](int) { return false; },
                    [&](int a) { e->FlipObject(a); });
                if (mirrored)
                    axis_row(
                        WorldLabel::mirror, "ship_editor/mirror_axis/",
                        [&](int a) { return e->mirror_axies[a] == 1.0f; },
                        [&](int a) {
                            // Builds a vector with 1 on the pressed axis and 0 on the others, so y
                            // gives (0, 1, 0). One axis is passed at a time, not added to an
                            // earlier choice.
                            platform::vec3 v(0.0f);
                            v[a] = 1.0f;
                            e->SetMirrorAxies(v);
                        });
                if (skin::button("ship_editor/mode/move", word(t, WorldLabel::move), third))
                    e->SetManipulatoMoveMode();
                ImGui::SameLine();
                if (skin::button("ship_editor/mode/rotate", word(t, WorldLabel::rotate), third))
                    e->SetManipulatorRotationMode();
                ImGui::SameLine();
                if (skin::button("ship_editor/part/back", word(t, WorldLabel::back), third))
                    e->CancelCreateObject();
                break;
            }
            case w::block_deleting:
                // Nothing here handles the taps on the ship: the panel shows the hint and offers
                // the two ways out, deleting what was marked or going back.
                skin::wrapped(word(t, WorldLabel::tap_to_mark), skin::tone::dim);
                if (skin::button("ship_editor/delete/apply", word(t, WorldLabel::delete_part), half,
                                 skin::tone::warning))
                    e->DeleteSelectedObjects();
                ImGui::SameLine();
                if (skin::button("ship_editor/delete/back", word(t, WorldLabel::back), half))
                    e->CloseDeletion();
                break;
            case w::block_selection:
                skin::wrapped(word(t, WorldLabel::tap_to_select), skin::tone::dim);
                if (skin::button("ship_editor/edit/apply", word(t, WorldLabel::edit_parts), half,
                                 skin::tone::accent))
                    e->EditBlocks();
                ImGui::SameLine();
                if (skin::button("ship_editor/edit/back", word(t, WorldLabel::back), half))
                    e->CancelEditionSelection();
                break;
            case w::block_editing:
                // The move, rotate and snap paths are the same as in block_building, so whatever
                // finds buttons by path can use them in both windows.
                if (skin::button("ship_editor/mode/move", word(t, WorldLabel::move), half))
                    e->SetManipulatoMoveMode();
                ImGui::SameLine();
                if (skin::button("ship_editor/mode/rotate", word(t, WorldLabel::rotate), half))
                    e->SetManipulatorRotationMode();
                if (skin::button("ship_editor/snap", word(t, WorldLabel::snap), 0.0f,
                                 e->snaping ? skin::tone::accent : skin::tone::normal))
                    e->SetSnapping(!e->snaping);
                // Both buttons end the edit through the same call; the flag tells apply (true)
                // from cancel (false).
                if (skin::button("ship_editor/edit/done", word(t, WorldLabel::apply), half,
                                 skin::tone::accent))
                    e->EditBlocksEnd(true);
                ImGui::SameLine();
                if (skin::button("ship_editor/edit/cancel", word(t, WorldLabel::cancel), half))
                    e->EditBlocksEnd(false);
                break;
        }
    }
    // Called even when begin_panel returned false, as ImGui's own windows require; moving it
    // inside the condition would leave the panel open.
    skin::end_panel();
}
