// The base editor's windows in ImGui: the founding question, the name
// window, the block chooser, the place shade, the most-bases window with
// the own-base list, the chosen block's panel and the base terminal.
// Buttons go by panel path so scripts press them like a finger.
#include <imgui.h>

#include <cstring>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "bases/base_rules.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

// Falls back to the block type's save name when there is no localizator or it has no text for the
// block, so a missing translation still leaves the button with a label.
std::string block_name(const localizator* t, BaseBlockType b) {
    const BaseBlockBlueprintText* bt = t ? t->GetBaseBlockTexts(b) : nullptr;
    return bt ? bt->name : std::string(save_enum_name(b));
}

// Without a localizator the label becomes "?", so the windows can still be drawn and their buttons
// pressed.
std::string_view word(const localizator* t, WorldLabel l) {
    return t ? t->GetWorld(l) : std::string_view("?");
}

// A modal window centred on the screen, behind a dimming backdrop.
bool begin_window(std::string_view path) {
    // The backdrop comes first so that the panel lies over it. Both ids hang off the same path:
    // "base_building/create_base" gives ".../backdrop" and ".../window", and the button paths in
    // Draw are written out by hand to match.
    skin::modal_backdrop(platform::cat(path, "/backdrop"), 0.45f);
    // Callers draw the contents only when this returns true, but call end_panel in either case, as
    // with Begin and End in ImGui.
    return skin::begin_panel(platform::cat(path, "/window"), {0.5f, 0.5f}, {0.5f, 0.5f},
                             skin::panel_width(0.85f, 520.0f), skin::panel_style::modal);
}

}  // namespace

// The block_building flag is left out on purpose of the list: that panel is drawn by
// DrawBlockPanel inside a panel of the caller's, not as a modal window of Draw.
bool base_building::AnyWindowOpen() const {
    const base_building_screens& s = screens;
    return s.create_base || s.base_name || s.chose_block || s.wait_location || s.max_base_count ||
           s.bases_list || s.base_terminal || s.remove_base || s.base_is_small || s.share_base_complete;
}

// The founding question, the name window and the block chooser share one chain, so one of them
// shows at most. The later windows are tested on their own and can lie over these. Buttons act at
// once, in the middle of the frame, so a flag changed by one can already count for the tests
// further down.
void base_building::Draw() {
    namespace ui = platform::ui;
    const localizator* t = texts;
    if (screens.create_base) {
        if (begin_window("base_building/create_base")) {
            skin::wrapped(word(t, WorldLabel::found_base_question));
            ImGui::Spacing();
            if (skin::button("base_building/create_base/window/yes", word(t, WorldLabel::found_base), 0.0f,
                             skin::tone::accent))
                CreateNewBaseButton();
            if (skin::button("base_building/create_base/window/no", word(t, WorldLabel::cancel)))
                CencelBuilding();
        }
        skin::end_panel();
    } else if (screens.base_name) {
        if (begin_window("base_building/base_name")) {
            skin::text(word(t, WorldLabel::base_name));
            // The text is copied anew from temp_base_name each frame. The zeroed buffer and the
            // copy limit of 63 bytes guarantee a terminator; a longer name is shown cut.
            char buffer[64] = {};
            std::strncpy(buffer, temp_base_name.c_str(), sizeof buffer - 1);
            ImGui::SetNextItemWidth(-1.0f);
            // InputText returns true only when the text was edited, so merely showing a name that
            // was cut does not store the short form. The "##" hides the label while the path still
            // serves as the ImGui id.
            if (ImGui::InputText("##base_building/base_name/window/input", buffer, sizeof buffer))
                SetNewBaseName(buffer);
            ImGui::Spacing();
            if (skin::button("base_building/base_name/window/create", word(t, WorldLabel::found_base), 0.0f,
                             skin::tone::accent))
                CreateNewBase();
            if (skin::button("base_building/base_name/window/cancel", word(t, WorldLabel::cancel)))
                CencelBuilding();
        }
        skin::end_panel();
    } else if (screens.chose_block) {
        if (begin_window("base_building/chose_block")) {
            skin::title(word(t, WorldLabel::base_editor), 1.2f);
            // With no save or no block data the list stays empty and only the exit button is
            // offered.
            const GameSave* s = save();
            int i = 0;
            if (s && data)
                for (BaseBlockType b : s->awalable_base_blocks) {
                    // The skip comes before i is raised, so paths count the rows drawn, not the
                    // entries of the save. If the second of three blocks has no template, the
                    // buttons are list/0 and list/1, and list/1 is the third block.
                    if (!data->find(b)) continue;  // not offered without a template
                    if (skin::button(platform::cat("base_building/chose_block/window/scroll/list/", i++),
                                     block_name(t, b))) {
                        ChoseBlueprint(b);
                        // Stops here so that the walk does not go on over a list the call may have
                        // touched; the remaining rows are missing for this one frame.
                        break;
                    }
                }
            ImGui::Spacing();
            if (skin::button("base_building/chose_block/window/close", word(t, WorldLabel::exit_editor)))
                CencelBuilding();
        }
        skin::end_panel();
    }
    if (screens.wait_location) {
        if (begin_window("base_building/wait_location"))
            skin::centred(word(t, WorldLabel::loading), skin::tone::dim);
        skin::end_panel();
    }
    if (screens.max_base_count) {
        if (begin_window("base_building/max_base_count")) {
            skin::wrapped(word(t, WorldLabel::max_bases));
            skin::centred(std::to_string(screens.max_count), skin::tone::warning, 1.6f);
            if (skin::button("base_building/max_base_count/window/list", word(t, WorldLabel::own_bases)))
                OpentBaseList();
            if (skin::button("base_building/max_base_count/window/close", word(t, WorldLabel::close)))
                CloseMaxBases();
        }
        skin::end_panel();
    }
    if (screens.bases_list) {
        if (begin_window("base_building/bases_list")) {
            skin::title(word(t, WorldLabel::own_bases), 1.2f);
            skin::wrapped(word(t, WorldLabel::remove_base), skin::tone::dim);
            if (GameSave* s = save())
                for (std::size_t i = 0; i < s->bases.size(); ++i) {
                    const auto& b = s->bases[i];
                    // A record without info still takes a row, with an empty name, so the number
                    // in the path is the index in the save's list. This differs from the block
                    // chooser, which counts only drawn rows.
                    const std::string name = b && b->base_info ? b->base_info->name.value_or("") : "";
                    if (skin::button(platform::cat("base_building/bases_list/window/list/list/", i), name)) {
                        click();
                        // RemoveBase takes a reference, so it is given a copy: the info stays
                        // valid even if the removal drops the record that owns it.
                        if (b && b->base_info) RemoveBase(BaseInfo(*b->base_info));
                        // The removal may change s->bases, and b refers into that vector, so
                        // neither may be used again after the call.
                        break;
                    }
                }
            if (skin::button("base_building/bases_list/window/close", word(t, WorldLabel::close)))
                CloseBaseList();
        }
        skin::end_panel();
    }

    // The terminal: the owner may share or dismantle; a visitor sees the
    // name and may report the base.
    base_object* tb = temp_base_point.get();
    // The base is held weakly and its object can go while the terminal is open. Lowering these two
    // flags then keeps them from holding AnyWindowOpen true with nothing on the screen.
    if (screens.base_terminal && !tb) screens.base_terminal = screens.remove_base = false;
    if (screens.base_terminal && tb) {
        const BaseInfo* info = tb->info();
        const GameSave* s = save();
        // Ownership needs both the base's info and a save. If either is missing the player is
        // treated as a visitor and gets no share or remove button.
        const bool own = info && s && IsOwnBase(*info, s->user_id.value_or(""));
        const std::string name = info ? info->name.value_or("") : "";
        // One terminal window shows at a time: the removal question goes before the too-small
        // notice, that before the shared notice, and the terminal itself comes last. The first
        // three only lower their own flag on cancel or ok, which brings the terminal back.
        if (screens.remove_base) {
            if (begin_window("game/base_point/remove_base")) {
                skin::wrapped(platform::cat(word(t, WorldLabel::remove_base), ": ", name, "?"),
                              skin::tone::warning);
                if (skin::button("game/base_point/remove_base/yes", word(t, WorldLabel::remove_base), 0.0f,
                                 skin::tone::warning))
                    RemoveBaseYes();
                if (skin::button("game/base_point/remove_base/no", word(t, WorldLabel::cancel)))
                    RemoveBaseNo();
            }
            skin::end_panel();
        } else if (screens.base_is_small) {
            if (begin_window("game/base_point/base_is_small")) {
                skin::wrapped(word(t, WorldLabel::base_too_small));
                if (skin::button("game/base_point/base_is_small/ok", word(t, WorldLabel::ok)))
                    CloseBaseIsSmall();
            }
            skin::end_panel();
        } else if (screens.share_base_complete) {
            if (begin_window("game/base_point/share_base_complete")) {
                skin::wrapped(word(t, WorldLabel::base_shared), skin::tone::good);
                if (skin::button("game/base_point/share_base_complete/ok", word(t, WorldLabel::ok)))
                    ShareBaseComplete();
            }
            skin::end_panel();
        } else if (begin_window("game/base_point/base_terminal")) {
            skin::title(name, 1.3f);
            if (own) {
                // Counts the records of the base, not the objects built so far, so the number is
                // right while the loader is still at work.
                skin::text(platform::cat(word(t, WorldLabel::blocks), ": ",
                                         tb->base_data ? tb->base_data->blocks.size() : 0),
                           skin::tone::dim);
                // Sharing needs the online store; without one the button is not offered.
                if (share_base && skin::button("game/base_point/base_terminal/window/share",
                                               word(t, WorldLabel::share_base)))
                    ShareBase();
                // This only raises the flag. The question appears in the next frame, since its
                // branch was already passed in this one, and nothing is removed before its yes
                // button.
                if (skin::button("game/base_point/base_terminal/window/remove_base",
                                 word(t, WorldLabel::remove_base), 0.0f, skin::tone::warning)) {
                    click();
                    RemoveBaseButton();
                }
            } else {
                skin::text(word(t, WorldLabel::visitor_base), skin::tone::dim);
                if (report_base &&
                    skin::button("game/base_point/base_terminal/window/report", word(t, WorldLabel::report)))
                    ReportBase();
            }
            if (skin::button("game/base_point/base_terminal/window/close", word(t, WorldLabel::close)))
                CloseBasePoint();
            skin::end_panel();
        } else {
            // Pairs with the begin_window in the condition above when it returned false.
            skin::end_panel();
        }
    }
}

void base_building::DrawBlockPanel() {
    // The flag can be up with no block chosen, and everything below reads the template.
    if (!screens.block_building || !temp_base_block) return;
    const localizator* t = texts;
    skin::text(block_name(t, temp_base_block->block_type), skin::tone::accent);
    for (const auto& ing : temp_base_block->ingridients) {
        if (!ing) continue;
        const RawMaterialTexts* rt = t ? t->GetRawMaterialTexts(ing->material) : nullptr;
        // Without an inventory the player counts as holding nothing, so any ingredient with a
        // positive count is shown as lacking.
        const std::int32_t have = inv ? inv->FindRawMaterialCount(ing->material, 0, false) : 0;
        // The needed amount stands before the amount held: 5 needed with 3 held reads "5/3" in the
        // warning tone, and "5/5" is already normal.
        skin::text(platform::cat(rt ? rt->item_name : std::string(save_enum_name(ing->material)), " ",
                                 ing->count, "/", have),
                   have >= ing->count ? skin::tone::normal : skin::tone::warning);
    }
}
