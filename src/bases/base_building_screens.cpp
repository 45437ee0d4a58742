// The base editor's windows in ImGui: the founding question, the name
// window, the block chooser, the place shade, the most-bases window with
// the own-base list, the chosen block's panel and the base terminal.
// Buttons go by panel path so scripts press them like a finger.
#include <imgui.h>

#include <cstring>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "bases/base_rules.h"
#include "hud/hud_skin.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "texts/localizator.h"

namespace {

std::string block_name(const localizator* t, BaseBlockType b) {
    const BaseBlockBlueprintText* bt = t ? t->GetBaseBlockTexts(b) : nullptr;
    return bt ? bt->name : std::string(save_enum_name(b));
}

std::string_view word(const localizator* t, WorldLabel l) {
    return t ? t->GetWorld(l) : std::string_view("?");
}

// A modal window centred on the screen, behind a dimming backdrop.
bool begin_window(std::string_view path) {
    hud::modal_backdrop(platform::cat(path, "/backdrop"), 0.45f);
    return hud::begin_panel(platform::cat(path, "/window"), {0.5f, 0.5f}, {0.5f, 0.5f},
                            hud::panel_width(0.85f, 520.0f), hud::panel_style::modal);
}

}  // namespace

bool base_building::AnyWindowOpen() const {
    const base_building_screens& s = screens;
    return s.create_base || s.base_name || s.chose_block || s.wait_location || s.max_base_count ||
           s.bases_list || s.base_terminal || s.remove_base || s.base_is_small || s.share_base_complete;
}

void base_building::Draw() {
    namespace ui = platform::ui;
    const localizator* t = texts;
    if (screens.create_base) {
        if (begin_window("base_building/create_base")) {
            hud::wrapped(word(t, WorldLabel::found_base_question));
            ImGui::Spacing();
            if (hud::button("base_building/create_base/window/yes", word(t, WorldLabel::found_base), 0.0f,
                            hud::tone::accent))
                CreateNewBaseButton();
            if (hud::button("base_building/create_base/window/no", word(t, WorldLabel::cancel)))
                CencelBuilding();
        }
        hud::end_panel();
    } else if (screens.base_name) {
        if (begin_window("base_building/base_name")) {
            hud::text(word(t, WorldLabel::base_name));
            char buffer[64] = {};
            std::strncpy(buffer, temp_base_name.c_str(), sizeof buffer - 1);
            ImGui::SetNextItemWidth(-1.0f);
            if (ImGui::InputText("##base_building/base_name/window/input", buffer, sizeof buffer))
                SetNewBaseName(buffer);
            ImGui::Spacing();
            if (hud::button("base_building/base_name/window/create", word(t, WorldLabel::found_base), 0.0f,
                            hud::tone::accent))
                CreateNewBase();
            if (hud::button("base_building/base_name/window/cancel", word(t, WorldLabel::cancel)))
                CencelBuilding();
        }
        hud::end_panel();
    } else if (screens.chose_block) {
        if (begin_window("base_building/chose_block")) {
            hud::title(word(t, WorldLabel::base_editor), 1.2f);
            const GameSave* s = save();
            int i = 0;
            if (s && data)
                for (BaseBlockType b : s->awalable_base_blocks) {
                    if (!data->find(b)) continue;  // not offered without a template
                    if (hud::button(platform::cat("base_building/chose_block/window/scroll/list/", i++),
                                    block_name(t, b))) {
                        ChoseBlueprint(b);
                        break;
                    }
                }
            ImGui::Spacing();
            if (hud::button("base_building/chose_block/window/close", word(t, WorldLabel::exit_editor)))
                CencelBuilding();
        }
        hud::end_panel();
    }
    if (screens.wait_location) {
        if (begin_window("base_building/wait_location"))
            hud::centred(word(t, WorldLabel::loading), hud::tone::dim);
        hud::end_panel();
    }
    if (screens.max_base_count) {
        if (begin_window("base_building/max_base_count")) {
            hud::wrapped(word(t, WorldLabel::max_bases));
            hud::centred(std::to_string(screens.max_count), hud::tone::warning, 1.6f);
            if (hud::button("base_building/max_base_count/window/list", word(t, WorldLabel::own_bases)))
                OpentBaseList();
            if (hud::button("base_building/max_base_count/window/close", word(t, WorldLabel::close)))
                CloseMaxBases();
        }
        hud::end_panel();
    }
    if (screens.bases_list) {
        if (begin_window("base_building/bases_list")) {
            hud::title(word(t, WorldLabel::own_bases), 1.2f);
            hud::wrapped(word(t, WorldLabel::remove_base), hud::tone::dim);
            if (GameSave* s = save())
                for (std::size_t i = 0; i < s->bases.size(); ++i) {
                    const auto& b = s->bases[i];
                    const std::string name = b && b->base_info ? b->base_info->name.value_or("") : "";
                    if (hud::button(platform::cat("base_building/bases_list/window/list/list/", i), name)) {
                        click();
                        if (b && b->base_info) RemoveBase(BaseInfo(*b->base_info));
                        break;
                    }
                }
            if (hud::button("base_building/bases_list/window/close", word(t, WorldLabel::close)))
                CloseBaseList();
        }
        hud::end_panel();
    }

    // The terminal: the owner may share or dismantle; a visitor sees the name.
    base_object* tb = temp_base_point.get();
    if (screens.base_terminal && !tb) screens.base_terminal = screens.remove_base = false;
    if (screens.base_terminal && tb) {
        const BaseInfo* info = tb->info();
        const GameSave* s = save();
        const bool own = info && s && IsOwnBase(*info, s->user_id.value_or(""));
        const std::string name = info ? info->name.value_or("") : "";
        if (screens.remove_base) {
            if (begin_window("game/base_point/remove_base")) {
                hud::wrapped(platform::cat(word(t, WorldLabel::remove_base), ": ", name, "?"),
                             hud::tone::warning);
                if (hud::button("game/base_point/remove_base/yes", word(t, WorldLabel::remove_base), 0.0f,
                                hud::tone::warning))
                    RemoveBaseYes();
                if (hud::button("game/base_point/remove_base/no", word(t, WorldLabel::cancel)))
                    RemoveBaseNo();
            }
            hud::end_panel();
        } else if (screens.base_is_small) {
            if (begin_window("game/base_point/base_is_small")) {
                hud::wrapped(word(t, WorldLabel::base_too_small));
                if (hud::button("game/base_point/base_is_small/ok", word(t, WorldLabel::ok)))
                    CloseBaseIsSmall();
            }
            hud::end_panel();
        } else if (screens.share_base_complete) {
            if (begin_window("game/base_point/share_base_complete")) {
                hud::wrapped(word(t, WorldLabel::base_shared), hud::tone::good);
                if (hud::button("game/base_point/share_base_complete/ok", word(t, WorldLabel::ok)))
                    ShareBaseComplete();
            }
            hud::end_panel();
        } else if (begin_window("game/base_point/base_terminal")) {
            hud::title(name, 1.3f);
            if (own) {
                hud::text(platform::cat(word(t, WorldLabel::blocks), ": ",
                                        tb->base_data ? tb->base_data->blocks.size() : 0),
                          hud::tone::dim);
                // Sharing needs the online store; without one the button is not offered.
                if (share_base && hud::button("game/base_point/base_terminal/window/share",
                                              word(t, WorldLabel::share_base)))
                    ShareBase();
                if (hud::button("game/base_point/base_terminal/window/remove_base",
                                word(t, WorldLabel::remove_base), 0.0f, hud::tone::warning)) {
                    click();
                    RemoveBaseButton();
                }
            } else {
                hud::text(word(t, WorldLabel::visitor_base), hud::tone::dim);
            }
            if (hud::button("game/base_point/base_terminal/window/close", word(t, WorldLabel::close)))
                CloseBasePoint();
            hud::end_panel();
        } else {
            hud::end_panel();
        }
    }
}

void base_building::DrawBlockPanel() {
    if (!screens.block_building || !temp_base_block) return;
    const localizator* t = texts;
    hud::text(block_name(t, temp_base_block->block_type), hud::tone::accent);
    for (const auto& ing : temp_base_block->ingridients) {
        if (!ing) continue;
        const RawMaterialTexts* rt = t ? t->GetRawMaterialTexts(ing->material) : nullptr;
        const std::int32_t have = inv ? inv->FindRawMaterialCount(ing->material, 0, false) : 0;
        hud::text(platform::cat(rt ? rt->item_name : std::string(save_enum_name(ing->material)), " ",
                                ing->count, "/", have),
                  have >= ing->count ? hud::tone::normal : hud::tone::warning);
    }
}
