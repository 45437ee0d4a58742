#pragma once
// Static labels of the screens. A label shows entry `my_id` of `worlds` in
// the current language; WorldLabel names those positions so screens write
// WorldLabel::settings instead of a bare number, and the data files key each
// word by the same name so the positions cannot drift between languages.
// Append new labels at the end only: the position is the label's id.

#include <array>
#include <string_view>

#include "save/text_key.h"

// clang-format off
#define VELMORA_WORLD_LABELS(X) \
    /* start screen */ \
    X(start_game) X(privacy_title) X(privacy_text) X(privacy_accept) X(privacy_read) X(loading) \
    /* settings */ \
    X(settings) X(look_sensitivity) X(music_volume) X(sounds_volume) X(close) X(back) \
    /* game HUD */ \
    X(money) X(datas) X(inventory) X(ship_inventory) X(crafting) X(tech_tree) X(building_tree) \
    X(tasks) X(space_map) X(take_off) X(landing) X(fast_move) X(stop_fast_move) X(warp) \
    X(scan_planet) X(call_ship) X(leave_ship) X(board_ship) X(interact) X(shoot) X(build) \
    X(saving) X(game_saved) \
    /* banners */ \
    X(item_received) X(new_blueprint) X(ok) \
    /* inventory, crafting, trees, shop */ \
    X(install) X(uninstall) X(refuel) X(craft) X(ingredients) X(energy) X(unlock) X(shop) \
    X(buy) X(sell) X(price) \
    /* dialogs and the phone */ \
    X(dialog_continue) X(incoming_call) X(answer_call) X(decline_call) \
    /* editors */ \
    X(ship_editor) X(base_editor) X(place_part) X(delete_part) X(rotate) X(move) X(mirror) \
    X(color) X(save_design) X(exit_editor) X(remove_base) X(share_base) X(base_shared) \
    /* messages */ \
    X(messages) X(write_message) X(send_message) X(report) \
    /* star map and system */ \
    X(system_info) X(planets) X(no_varp) X(distance) \
    /* tasks and death */ \
    X(task_complete) X(new_task) X(current_task) X(suit_failure) X(respawn) \
    /* added later: keep appending */ \
    X(atmosphere) X(save_damaged) \
    X(jump) X(run) X(scan) X(health) \
    X(language) X(language_auto) X(language_name) \
    X(found_base_question) X(found_base) X(cancel) X(base_name) X(blocks) X(max_bases) X(own_bases) \
    X(base_too_small) X(visitor_base) X(turn_left) X(turn_right) X(save_left_in_place) \
    X(new_ship) X(load_ship) X(fly_ship) X(ship_name) X(choose_cabin) X(build_cabin) X(bodies) X(wings) \
    X(tracers) X(edit_parts) X(apply) X(snap) X(flip) X(tap_to_place) X(tap_to_mark) X(tap_to_select) \
    X(max_messages) X(own_messages) X(remove_message)
// clang-format on

enum class WorldLabel : int {
#define VELMORA_WORLD_LABEL_VALUE(n) n,
    VELMORA_WORLD_LABELS(VELMORA_WORLD_LABEL_VALUE)
#undef VELMORA_WORLD_LABEL_VALUE
};

template <>
struct text_key<WorldLabel> {
    static constexpr std::string_view name = "WorldLabel";
#define VELMORA_WORLD_LABEL_NAME(n) #n,
    static constexpr std::array names = {VELMORA_WORLD_LABELS(VELMORA_WORLD_LABEL_NAME)};
#undef VELMORA_WORLD_LABEL_NAME
};

constexpr int world_index(WorldLabel label) {
    return static_cast<int>(label);
}
