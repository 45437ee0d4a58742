/*
 * Draws the game's inventory, tech tree, building tree and shop screens with Dear ImGui and passes
 * what the player taps on to the inventory, tree and shop objects. The public Open functions first
 * clear the screen flags and then raise one, and draw() reads those flags each frame to pick the
 * screen. Widgets act at the moment they are drawn: a press changes the shared state in impl, and
 * code further down the same frame or in the next one shows the result. The inventory screen also
 * has one smaller window at a time, chosen by open_window and fed by temp_item, temp_blueprint and
 * craft_list. Closing lowers flags, so the screen being drawn still finishes its frame.
 */
#include "items/item_screens.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "texts/localizator.h"

namespace {

namespace ui = platform::ui;

// Splits a 0xRRGGBB value into its three bytes: 0x336699 gives 51, 102 and 153. Bits above the
// lowest 24 are masked off, so the alpha comes from the second argument alone.
ImU32 rgb(std::uint32_t c, int alpha = 255) {
    return IM_COL32((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, alpha);
}

namespace skin = platform::skin;
using skin::swatch;

// Returns an owning string, so the c_str() of a temporary label stays valid until the end of the
// ImGui call that it is passed to.
std::string label(const localizator& t, WorldLabel l) {
    return std::string(t.GetWorld(l));
}

// The window lying over the inventory screen. A single value rather than a set of flags means that
// opening one window replaces the other. create_item and create_tech share craft_window, which
// looks at this value to tell them apart.
enum class window { none, item_info, remove, move_item, create_item_list, create_item, create_tech };

}  // namespace

struct item_screens::impl {
    // The five references are borrowed, so what they refer to must outlive this object.
    inventory& inv;
    currency_service& money;
    sound_service& sounds;
    const localizator& texts;
    const item_icon_atlas& icons;

    bool inventory_open = false;
    bool tree_open = false;
    bool building_open = false;
    bool shop_open = false;

    // Inventory screen working state.
    InventoryData* temp_inventory = nullptr;
    const InventoryData* misplaced_reported = nullptr;  // records off the grid are logged once
    // Shared ownership keeps the tapped record alive for the windows even if the inventory drops
    // it. paint does not clear it, so it can hold an earlier item while no window is open.
    std::shared_ptr<Item> temp_item;
    // The blueprint that craft_window shows, set from a row of craft_list or by CreateTempItem.
    std::shared_ptr<Blueprint> temp_blueprint;
    // The kind of empty cell tapped last. craft_list_window reads it to choose between making an
    // item and making a tech, so it has to be set before that list opens.
    CellType temp_cell_type = CellType::item;
    // The amount in the move window, edited by both the slider and the number field and kept
    // between frames because ImGui holds no copy of its own.
    int temp_item_count = 1;
    window open_window = window::none;
    std::vector<std::shared_ptr<Blueprint>> craft_list;

    // Null until the tech tree is first opened, then kept and renewed on later openings. The
    // building tree below it is made anew at each opening instead.
    std::unique_ptr<tech_tree> tree;
    std::unique_ptr<building_tree> buildings;
    std::vector<base_block_offer> offers;
    items_shop shop;

    impl(inventory& i, currency_service& c, sound_service& snd, const localizator& t,
         const item_icon_atlas& a)
        : inv(i), money(c), sounds(snd), texts(t), icons(a), shop(i, c) {}

    float s() const { return ui::scale(); }
    float cell_side = 76.0f;      // set per frame so both grids fit the screen
    bool side_by_side = true;     // the item grid and the tech slots share a row
    float room_h = 0;             // the height a screen may take, set by begin_panel
    float unit_width = 0;         // width of a tree unit; 0: a quarter of the row
    bool unit_two_lines = false;  // names that do not fit wrap onto a second line
    // The tech tree sets this from n * 230 + (n - 1) * gap <= width, scaled, and holds it between
    // 1 and 4. At scale 1 with a gap of 8, a width of 700 gives 708 / 238, so 2 columns, and a
    // width of 360 gives 1.
    int unit_columns = 4;         // tree units per row, fewer on a narrow screen
    void click() { sounds.PlaySound(SoundType::button_click); }
    std::string name(item_ref ref) const { return item_name(texts, ref); }

    // --- drawing helpers -------------------------------------------------------

    // Drawn into the current window's draw list, inside any clip rectangle pushed on it.
    void icon_at(item_ref ref, ImVec2 min, ImVec2 max) const {
        // Tries the atlas first, then the record's colours from the catalogue. With neither,
        // nothing is drawn and the place stays blank.
        if (const auto uv = icons.uv(ref)) {
            ui::draw_image(icons.texture(), platform::vec2(min.x, min.y), platform::vec2(max.x, max.y),
                           uv->min, uv->max);
        } else if (const item_icon* ico = inv.catalogue().icon(ref)) {
            // No cell in the atlas: a swatch of the record's colours.
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            dl->AddCircleFilled(c, (max.x - min.x) * 0.35f, rgb(ico->color));
            dl->AddCircleFilled(c, (max.x - min.x) * 0.12f, rgb(ico->accent));
        }
    }
    void icon(item_ref ref, float size) const {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        // Draw list calls take no room in the layout, so the Dummy reserves the square and moves
        // the cursor on. The position has to be read before it.
        ImGui::Dummy(ImVec2(size, size));
        icon_at(ref, p, ImVec2(p.x + size, p.y + size));
    }

    // A touch-sized cell; returns true when tapped (or pressed by a script).
    bool cell(const std::string& path, const Item* item, const std::string& corner, bool tech_slot) {
        const float side = cell_side;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        // Each cell names its button "cell", so the path on the ID stack is what keeps their ImGui
        // IDs apart. Two cells with the same path would share one ID.
        ImGui::PushID(path.c_str());
        const bool tapped = ImGui::InvisibleButton("cell", ImVec2(side, side));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // Asked on its own line rather than inside the return, so the script query runs whether or
        // not the cell was tapped.
        const bool scripted = ui::scripted(path);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 q(p.x + side, p.y + side);
        dl->AddRectFilled(p, q, skin::packed(tech_slot ? swatch::slot_fill : swatch::cell_fill), 8.0f * s());
        // Hovering takes precedence over the kind of cell, so tech slots and item cells light up
        // alike.
        const swatch rim = hovered ? swatch::rim_hovered : tech_slot ? swatch::slot_rim : swatch::cell_rim;
        dl->AddRect(p, q, skin::packed(rim), 8.0f * s(), 0, 2.0f * s());
        if (item) {
            if (const auto ref = item_ref_of(*item)) {
                const float pad = 8.0f * s();
                icon_at(*ref, ImVec2(p.x + pad, p.y + pad), ImVec2(q.x - pad, q.y - pad));
            }
            // The badge is laid out backwards from the bottom right corner: the text is measured
            // first and its start is set that far to the left, so a longer count grows towards the
            // middle of the cell.
            if (!corner.empty()) {
                ui::fits(path, corner, side - 9.0f * s());
                const ImVec2 ts = ImGui::CalcTextSize(corner.c_str());
                const ImVec2 tp(q.x - ts.x - 6.0f * s(), q.y - ts.y - 3.0f * s());
                dl->AddRectFilled(ImVec2(tp.x - 3 * s(), tp.y), ImVec2(q.x - 3 * s(), q.y - 3 * s()),
                                  skin::packed(swatch::badge), 4.0f * s());
                dl->AddText(tp, skin::packed(swatch::badge_text), corner.c_str());
            }
        } else {
            const char* plus = "+";
            const ImVec2 ts = ImGui::CalcTextSize(plus);
            dl->AddText(ImVec2(p.x + (side - ts.x) * 0.5f, p.y + (side - ts.y) * 0.5f),
                        skin::packed(swatch::empty_mark), plus);
        }
        return tapped || scripted;
    }

    // The screens keep below the banner band and their own money panel.
    float top() const { return ui::band_height() + ImGui::GetFrameHeightWithSpacing() + 12 * s(); }

    // `base` screens stay behind the windows opened over them.
    bool begin_panel(const char* id, ImVec2 size, ImVec2 pivot = ImVec2(0.5f, 0.5f), bool base = false) {
        // Stored before the panel begins because tech_tree_screen reads it straight afterwards to
        // size its scrolling list. It is computed from the same top() that the panel is placed by.
        room_h = skin::screen_room(top());
        return skin::begin_screen(id, platform::vec2(size.x, size.y), platform::vec2(pivot.x, pivot.y), top(),
                                  base);
    }

    void money_panel() {
        skin::begin_top_strip("money_panel", ui::band_height() + 4 * s());
        ImGui::Text("%s: %d", label(texts, WorldLabel::money).c_str(), inv.save().money);
        ImGui::SameLine(0, 24 * s());
        ImGui::Text("%s: %d", label(texts, WorldLabel::datas).c_str(), inv.save().datas);
        skin::end_panel();
    }

    // --- inventory screen --------------------------------------------------------

    // Puts the next item of `w` pixels on the current row when it fits there.
    static void flow(float w) {
        // GetWindowContentRegionMax is relative to the window while item rectangles are in screen
        // coordinates, so the window position is added. With the edge at 560, the last button
        // ending at 340 and a spacing of 8, a 160 wide button ends at 508 and stays on the row;
        // the next would end at 676 and starts a new one.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + w <= right) ImGui::SameLine();
    }

    // The inventory's Close, at the right end of the current row.
    void close_button(const std::string& text, float w, float h) {
        ImGui::SetCursorPosX(ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - w);
        if (ui::button("inventory/close", text, platform::vec2(w, h))) {
            click();
            CloseAll();
        }
    }

    // Makes target the inventory on show and closes the window over it. Handlers call this after a
    // change as well, with the same inventory, to get back to the plain grid. A null target is
    // allowed: inventory_screen then draws the tabs alone.
    void paint(InventoryData* target) {
        temp_inventory = target;
        open_window = window::none;
    }

    void inventory_screen() {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float gap = style.ItemSpacing.x, split = 40 * s();
        const float width = ImGui::GetIO().DisplaySize.x * 0.96f - 2 * style.WindowPadding.x;
        // The item grid and the tech slots side by side while a cell keeps a
        // finger's size; one above the other on a narrow screen.
        const float min_cell = ui::min_touch_px();
        // Two grids of five cells have ten cells and 2 * 4 gaps between them, plus the split. At
        // scale 1 with a gap of 8, a width of 400 leaves (400 - 40 - 64) / 10 = 29.6 a cell. If
        // that is below the touch size the grids are stacked, and a cell gets min(96, (400 - 32) /
        // 5) = 73.6.
        side_by_side = (width - split - 8 * gap) / 10.0f >= min_cell;
        cell_side = side_by_side ? std::min(76.0f * s(), (width - split - 8 * gap) / 10.0f)
                                 : std::min(96.0f * s(), (width - 4 * gap) / 5.0f);
        const float grid_w = 5 * cell_side + 4 * gap;
        const float panel_w = side_by_side ? 2 * grid_w + split + gap : grid_w;
        // The panel is ended on this path too, since ImGui needs an End for each Begin even when
        // Begin reports that nothing is visible.
        if (!begin_panel("inventory", ImVec2(panel_w + 2 * style.WindowPadding.x, 0), ImVec2(0.5f, 0.5f),
                         true)) {
            skin::end_panel();
            return;
        }
        // Four tabs in a row where their labels fit, else Close on a row of its own above three.
        const std::string tab_labels[] = {label(texts, WorldLabel::inventory),
                                          label(texts, WorldLabel::ship_inventory),
                                          name({item_kind::tool_tech, std::int32_t(ToolTechType::crafter)}),
                                          label(texts, WorldLabel::close)};
        // The widest label decides for all four tabs, since they share one width.
        float need = 0;
        for (const std::string& l : tab_labels)
            need = std::max(need, ImGui::CalcTextSize(l.c_str()).x + 2 * style.FramePadding.x);
        const float avail = ImGui::GetContentRegionAvail().x;
        // At scale 1 with a gap of 8 and 600 available, a widest tab of 130 needs 520 + 24 = 544,
        // so one row holds all four at min(170, 576 / 4) = 144 each. A widest tab of 150 needs
        // 624, so Close moves up and the three tabs get 584 / 3, about 194.
        const bool one_row = 4 * need + 3 * gap <= avail;
        const float tab_h = std::max(48 * s(), min_cell);
        const float tab_w =
            one_row ? std::min(170 * s(), (avail - 3 * gap) / 4.0f) : (avail - 2 * gap) / 3.0f;
        if (!one_row) close_button(tab_labels[3], tab_w, tab_h);
        auto tab = [&](const char* path, const std::string& text, InventoryType type, auto handler) {
            // Worked out once, before the button, because the handler may change temp_inventory.
            // Testing again for the pop could leave the style colour stack unbalanced.
            const bool on = temp_inventory && temp_inventory->inventory_type == type;
            if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            if (ui::button(path, text, platform::vec2(tab_w, tab_h))) (this->*handler)();
            if (on) ImGui::PopStyleColor();
        };
        tab("inventory/items/player", tab_labels[0], InventoryType::player, &impl::OpenPlayerInventory);
        ImGui::SameLine();
        tab("inventory/items/ship", tab_labels[1], InventoryType::ship, &impl::OpenShipInventory);
        ImGui::SameLine();
        tab("inventory/items/tool", tab_labels[2], InventoryType::tool, &impl::OpenToolInventory);
        if (one_row) {
            ImGui::SameLine();
            close_button(tab_labels[3], tab_w, tab_h);
        }
        ImGui::Separator();
        if (!temp_inventory) {
            skin::end_panel();
            return;
        }
        // Bound after the tabs, which may have just switched inventories. The cell handlers below
        // do not change temp_inventory, so the reference holds for the rest of the screen.
        InventoryData& d = *temp_inventory;

        // Item grid (hidden with no item cells), then the tech slots.
        ImGui::BeginGroup();
        if (d.max_inventory_cells > 0) {
            ImGui::TextUnformatted(label(texts, WorldLabel::inventory).c_str());
            for (int i = 0; i < d.max_inventory_cells; ++i) {
                std::shared_ptr<Item> item;
                // Records are found by their address and not by their position in the list. The
                // loop does not stop at a match, so if two records share an address the later one
                // is shown and opened.
                for (const auto& r : d.inventory)
                    if (r && r->addres == i) item = r;
                // Five cells to a row: cells 0, 5, 10 and so on skip SameLine and start a new
                // line. The panel width above is computed for the same five.
                if (i % 5 != 0) ImGui::SameLine();
                const std::string path = platform::cat("inventory/items/items/list/", i);
                if (cell(path, item.get(), item ? platform::cat(item->count) : std::string(), false)) {
                    item ? OpenItemInfo(item) : OpenEmptyInventoryCell(i, CellType::item);
                }
            }
            // Remembers just the last inventory examined, by its address. Redrawing the same one
            // skips the count, while changing to another inventory and back counts again.
            if (misplaced_reported != &d) {
                const auto off_grid =
                    std::count_if(d.inventory.begin(), d.inventory.end(), [&](const auto& r) {
                        return r && (r->addres < 0 || r->addres >= d.max_inventory_cells);
                    });
                if (off_grid > 0)
                    platform::log_warning(platform::cat("Cell NOT FIND: ", off_grid, " records"));
                misplaced_reported = &d;
            }
        }
        ImGui::EndGroup();
        // Without SameLine the second group falls below the first, which gives the stacked layout
        // for narrow screens.
        if (side_by_side) ImGui::SameLine(0, split);
        ImGui::BeginGroup();
        ImGui::TextUnformatted(label(texts, WorldLabel::install).c_str());
        for (int i = 0; i < d.max_techs_cells; ++i) {
            std::shared_ptr<Item> item;
            for (const auto& r : d.techs)
                if (r && r->addres == i) item = r;
            if (i % 5 != 0) ImGui::SameLine();
            std::string corner;
            if (item) {
                // The energy badge is limited to techs whose catalogue record has energy. That
                // test comes before the cast to Tech, so other records get no badge and are not
                // read as one.
                const auto props = inv.catalogue().tech(*item);
                if (props && props->has_energy()) {
                    corner =
                        platform::cat(platform::round_half_even(static_cast<const Tech&>(*item).energy), "%");
                }
            }
            const std::string path = platform::cat("inventory/items/techs/list/", i);
            if (cell(path, item.get(), corner, true)) {
                item ? OpenItemInfo(item) : OpenEmptyInventoryCell(i, CellType::tech);
            }
        }
        ImGui::EndGroup();
        skin::end_panel();

        // Runs after the base panel has ended, so each window is a panel of its own. A cell tapped
        // above shows its window in this same frame, while a change made inside one of these
        // windows shows in the next.
        switch (open_window) {
            case window::item_info:
                item_info();
                break;
            case window::remove:
                remove_window();
                break;
            case window::move_item:
                move_window();
                break;
            case window::create_item_list:
                craft_list_window();
                break;
            case window::create_item:
            case window::create_tech:
                craft_window();
                break;
            case window::none:
                break;
        }
    }

    void item_info() {
        if (!temp_item || !temp_inventory) return;
        const auto ref = item_ref_of(*temp_item);
        if (!ref) return;
        begin_panel("item_info", ImVec2(560 * s(), 0));
        icon(*ref, 96 * s());
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::TextUnformatted(name(*ref).c_str());
        // A wrap position of 0 means the right edge of the window. Without it a long description
        // would run on in one line and be cut off.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(item_description(texts, *ref).c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();

        // A kind that is neither raw material nor active item is treated as a Tech and cast
        // without a further check. A new kind of item that does not derive from Tech has to be
        // excluded here.
        const bool is_tech =
            temp_item->kind() != save_kind::Raw_material && temp_item->kind() != save_kind::ActiveItem;
        const bool installed = is_tech && static_cast<const Tech&>(*temp_item).instaled;
        const auto props = inv.catalogue().tech(*temp_item);
        if (props && props->has_energy()) {
            ImGui::Separator();
            const auto& t = static_cast<const Tech&>(*temp_item);
            ImGui::Text("%s: %d%%  (%s)", label(texts, WorldLabel::energy).c_str(),
                        platform::round_half_even(t.energy),
                        name({item_kind::raw_material, std::int32_t(props->fuel)}).c_str());
        }
        ImGui::Separator();
        // The actions flow into as many rows as the window needs.
        bool first = true;
        // Draws one action button and returns whether it was pressed. A button is at least 160
        // wide before scaling and grows with its label, and flow decides whether it joins the
        // current row. The first one skips flow so that it starts below the separator.
        auto action = [&](const char* leaf, WorldLabel l) {
            const std::string text = label(texts, l);
            const platform::vec2 b(std::max(160 * s(), ImGui::CalcTextSize(text.c_str()).x +
                                                           2 * ImGui::GetStyle().FramePadding.x),
                                   std::max(52 * s(), ui::min_touch_px()));
            if (!first) flow(b.x);
            first = false;
            return ui::button(platform::cat("inventory/item_info/window/", leaf), text, b);
        };
        if (temp_item->kind() == save_kind::Raw_material) {
            if (action("move", WorldLabel::move)) MoveItemButton();
            // The blueprint test stands before action() so that short-circuiting leaves the button
            // out altogether. Swapped, the button would be drawn for materials that have no
            // blueprint.
            if (inv.CheckForBlueprint(static_cast<const Raw_material&>(*temp_item).raw_material_type) &&
                action("create", WorldLabel::craft)) {
                CreateTempItem();
            }
            // Only opens the confirmation; the record is removed when remove_window gets its yes.
            if (action("remove", WorldLabel::delete_part)) RemoveItem();
        } else if (temp_item->kind() == save_kind::ActiveItem) {
            if (action("use", WorldLabel::interact)) click();  // the game gives active items no action yet
            if (action("move", WorldLabel::move)) MoveItemButton();
        } else if (installed) {
            if (props && props->can_uninstall && action("uninstall", WorldLabel::uninstall)) {
                click();
                // A refused uninstall leaves this window open, since paint is what closes it.
                if (inv.UninstallTech(*temp_inventory, *temp_item)) paint(temp_inventory);
            }
        } else {
            if (action("install", WorldLabel::install)) {
                click();
                const auto item = temp_item;
                // Closed before the attempt, so the window goes away even when the install is
                // refused. Uninstalling above differs in this.
                open_window = window::none;
                if (inv.InstallTech(*temp_inventory, *item)) paint(temp_inventory);
            }
            if (action("move", WorldLabel::move)) MoveItemButton();
            if (action("remove", WorldLabel::delete_part)) RemoveItem();
        }
        // Comes after the branches because it applies to installed and loose techs alike. At an
        // energy of 100 or more the button is not drawn.
        if (props && props->has_energy() && static_cast<const Tech&>(*temp_item).energy < 100.0f &&
            action("full_fuel", WorldLabel::refuel)) {
            inv.FullTechFuel(*temp_item);
            sounds.PlaySound(SoundType::power_up);
            paint(temp_inventory);
        }
        if (action("close", WorldLabel::close)) {
            click();
            open_window = window::none;
        }
        skin::end_panel();
    }

    void RemoveItem() {
        click();
        open_window = window::remove;
    }

    void remove_window() {
        begin_panel("remove", ImVec2(420 * s(), 0));
        // A missing item only leaves out the icon and the text. The buttons are still drawn, so
        // the player can always leave the window, and the handler checks the item again before
        // removing anything.
        if (temp_item) {
            if (const auto ref = item_ref_of(*temp_item)) {
                icon(*ref, 64 * s());
                ImGui::SameLine();
                ImGui::Text("%s  x%d", name(*ref).c_str(), temp_item->count);
            }
        }
        const platform::vec2 b(180 * s(), 52 * s());
        if (ui::button("inventory/remove/yes", label(texts, WorldLabel::delete_part), b)) {
            click();
            if (temp_item && temp_inventory) inv.RemoveItem(*temp_inventory, *temp_item);
            paint(temp_inventory);
        }
        ImGui::SameLine();
        if (ui::button("inventory/remove/no", label(texts, WorldLabel::back), b)) {
            click();
            open_window = window::none;
        }
        skin::end_panel();
    }

    void MoveItemButton() {
        click();
        // Starts again at 1 so that an amount picked for an earlier stack does not carry over to
        // this one.
        temp_item_count = 1;
        open_window = window::move_item;
    }

    void move_window() {
        if (!temp_item || !temp_inventory) return;
        begin_panel("move_item", ImVec2(520 * s(), 0));
        // A count below 1 is raised to 1, because std::clamp needs its lower bound not to exceed
        // the upper one. The slider's range also stays valid this way.
        const int most = std::max(temp_item->count, 1);
        ImGui::SetNextItemWidth(360 * s());
        ImGui::PushID("inventory/move_item/window/slider");
        ImGui::SliderInt("##slider", &temp_item_count, 1, most);
        ImGui::PopID();
        ImGui::SameLine();
        ImGui::SetNextItemWidth(100 * s());
        ImGui::PushID("inventory/move_item/window/count");
        ImGui::InputInt("##count", &temp_item_count, 0);
        ImGui::PopID();
        // Must follow both widgets and come before the buttons, which use the count as it stands.
        // With 5 in the stack, a typed 9 becomes 5 and a typed -2 becomes 1.
        temp_item_count = std::clamp(temp_item_count, 1, most);  // typed 0, negatives or too much
        const platform::vec2 b(150 * s(), 52 * s());
        // The label of this button is the stack size itself, and pressing it selects the whole
        // stack without moving it yet.
        if (ui::button("inventory/move_item/window/all", platform::cat(most), b)) temp_item_count = most;
        ImGui::SameLine();
        auto to = [&](const char* leaf, const std::string& text, InventoryType type) {
            // The inventory being shown is not offered as a target for its own items. Returning
            // before SameLine leaves no gap in the row.
            if (temp_inventory->inventory_type == type) return;
            InventoryData* target = inv.GetInventory(type);
            if (ui::button(platform::cat("inventory/move_item/window/", leaf), text, b)) {
                click();
                // With no target inventory the press still clicks and closes the window, but
                // nothing is moved. temp_inventory is the source both before and after, so the
                // buttons drawn next in this frame still read a valid one.
                if (target) inv.MoveItem(*temp_inventory, *target, *temp_item, temp_item_count);
                paint(temp_inventory);
            }
            ImGui::SameLine();
        };
        to("to_player", label(texts, WorldLabel::inventory), InventoryType::player);
        to("to_ship", label(texts, WorldLabel::ship_inventory), InventoryType::ship);
        if (inv.ships().VehicleInventory())
            to("to_vehicle", name({item_kind::vehicle_tech, 0}), InventoryType::vehicle);
        // Each target button ends with SameLine, so this ends the row and puts Close beneath it
        // however many targets were shown.
        ImGui::NewLine();
        if (ui::button("inventory/move_item/window/close", label(texts, WorldLabel::close), b)) {
            click();
            open_window = window::none;
        }
        skin::end_panel();
    }

    void CreateTempItem() {
        click();
        // The cast relies on the caller: item_info offers this action for raw materials alone.
        const auto* stack = static_cast<const Raw_material*>(temp_item.get());
        BlueprintRawMaterial* bp = inv.PrepareCreateFor(*stack);
        // With no blueprint to prepare, the item window stays open as it was.
        if (!bp) return;
        // PrepareCreateFor gives a bare pointer, so the matching owner is looked up in the save.
        // temp_blueprint then shares ownership and stays valid while craft_window is open.
        for (const auto& owned : inv.save().blueprints_raw_materials) {
            if (owned.get() == bp) temp_blueprint = owned;
        }
        temp_cell_type = CellType::item;
        open_window = window::create_item;
    }

    void craft_list_window() {
        begin_panel("create_item_list", ImVec2(560 * s(), 520 * s()));
        ImGui::TextUnformatted(label(texts, WorldLabel::crafting).c_str());
        ImGui::SameLine(ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - 130 * s());
        if (ui::button("inventory/create_item_list/window/close", label(texts, WorldLabel::close),
                       platform::vec2(130 * s(), 44 * s()))) {
            click();
            open_window = window::none;
        }
        ImGui::BeginChild("scroll", ImVec2(0, 0), false);
        for (std::size_t i = 0; i < craft_list.size(); ++i) {
            const auto target = blueprint_target(*craft_list[i]);
            // Blueprints without a target are left out, but i still counts them. The path
            // therefore names the position in craft_list and not the visible row: if entry 1 is
            // skipped, the rows end in 0, 2, 3.
            if (!target) continue;
            const std::string path = platform::cat("inventory/create_item_list/window/scroll/list/", i);
            // Taken before the button, which moves the cursor on. The button has an empty label,
            // and the icon and the name are painted over it from this corner.
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const bool held = FindIngridientsNow(*craft_list[i]);
            if (ui::button(path, "", platform::vec2(ImGui::GetContentRegionAvail().x, 64 * s()))) {
                click();
                temp_blueprint = craft_list[i];
                // The blueprint and the window are set together, and the cell tapped earlier
                // decides which kind of creation follows.
                open_window = temp_cell_type == CellType::tech ? window::create_tech : window::create_item;
            }
            ImDrawList* dl = ImGui::GetWindowDrawList();
            icon_at(*target, ImVec2(p.x + 6 * s(), p.y + 4 * s()), ImVec2(p.x + 62 * s(), p.y + 60 * s()));
            (void)dl;
            const float right = p.x + ImGui::GetContentRegionAvail().x - 8 * s();
            ui::text_in_box(name(*target), platform::vec2(p.x + 76 * s(), p.y + 20 * s()),
                            platform::vec2(right, p.y + 44 * s()),
                            skin::colour(held ? swatch::ready : swatch::unready));
        }
        ImGui::EndChild();
        skin::end_panel();
    }

    // Checks the ingredients for one unit. The list calls it for each drawn row in each frame, so
    // the colours follow the stock without any refresh step.
    bool FindIngridientsNow(const Blueprint& bp) { return inv.FindIngridients(bp.ingredients, 1, false); }

    void craft_window() {
        if (!temp_blueprint || !temp_inventory) return;
        const auto target = blueprint_target(*temp_blueprint);
        if (!target) return;
        // Read once at the top because the buttons at the end change open_window, while the path,
        // the call and the sound all have to agree on the same kind.
        const bool tech = open_window == window::create_tech;
        const std::string root = tech ? "inventory/create_tech/window/" : "inventory/create_item/window/";
        begin_panel(tech ? "create_tech" : "create_item", ImVec2(560 * s(), 0));
        icon(*target, 96 * s());
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::TextUnformatted(name(*target).c_str());
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(item_description(texts, *target).c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
        ImGui::Separator();
        ImGui::TextUnformatted(label(texts, WorldLabel::ingredients).c_str());
        for (const auto& ing : temp_blueprint->ingredients) {
            if (!ing) continue;
            const item_ref mat{item_kind::raw_material, std::int32_t(ing->material)};
            const int held = inv.FindRawMaterialCount(ing->material, 0, false);
            icon(mat, 40 * s());
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(name(mat).c_str());
            ImGui::SameLine(360 * s());
            ImGui::PushStyleColor(ImGuiCol_Text,
                                  skin::packed(held >= ing->count ? swatch::enough : swatch::lacking));
            // The needed amount comes first and the held one second: 3/10 means three are needed
            // and ten are there. The colour counts an exact match as enough.
            ImGui::Text("%d/%d", ing->count, held);
            ImGui::PopStyleColor();
        }
        ImGui::Separator();
        const platform::vec2 b(180 * s(), 52 * s());
        if (ui::button(root + "create", label(texts, WorldLabel::craft), b)) {
            // The button is offered even when ingredients are lacking, and the inventory decides.
            // Only a success plays the creation sound and closes the window; a refusal leaves it
            // open.
            const bool made = tech ? inv.CreateTechButton(*temp_inventory, *temp_blueprint)
                                   : inv.CreateItemButton(*temp_inventory, *temp_blueprint);
            if (made) {
                sounds.PlaySound(tech ? SoundType::create_tech : SoundType::create_item);
                paint(temp_inventory);
            }
        }
        ImGui::SameLine();
        if (ui::button(root + "close", label(texts, WorldLabel::close), b)) {
            click();
            open_window = window::none;
        }
        skin::end_panel();
    }

    // --- handlers -----------------------------------------------------------------

    void OpenPlayerInventory() {
        click();
        paint(inv.GetInventory(InventoryType::player));
    }
    void OpenShipInventory() {
        click();
        // An unavailable ship raises the alert and returns before paint, so the inventory already
        // on show stays, along with its open window.
        if (!inv.ships().CheckCurShipAwalable()) {
            inv.alerts().SetAlert(AlertType::ship_not_awalable);
            return;
        }
        paint(inv.ships().CurrentShipInventory());
    }
    void OpenToolInventory() {
        click();
        paint(inv.GetInventory(InventoryType::tool));
    }
    void OpenItemInfo(const std::shared_ptr<Item>& item) {
        click();
        temp_item = item;
        open_window = window::item_info;
    }
    void OpenEmptyInventoryCell(std::int32_t cell, CellType type) {
        // The craft list depends on the type of the inventory on show, so with none painted the
        // tap is dropped without a sound.
        if (!temp_inventory) return;
        click();
        temp_cell_type = type;
        craft_list = inv.OpenEmptyInventoryCell(cell, type, temp_inventory->inventory_type);
        open_window = window::create_item_list;
    }

    void CloseAll() {
        // Lowers the flags and leaves the trees, the shop and the painted inventory in place. Each
        // function that opens a screen calls this first, which keeps at most one flag raised.
        inventory_open = tree_open = building_open = shop_open = false;
        open_window = window::none;
    }

    // --- tech tree ----------------------------------------------------------------

    void tech_tree_screen() {
        if (!tree) return;
        begin_panel("tech_tree", ImVec2(1000 * s(), 0), ImVec2(0.5f, 0.5f), true);
        // Indexed by the numeric value of TechType, so the order of the entries must follow that
        // enum. A new tech type needs an icon here as well, or the lookup would read past the end.
        static constexpr item_ref k_category_icons[] = {
            {item_kind::player_tech, std::int32_t(PlayerTechType::shield)},
            {item_kind::ship_tech, std::int32_t(SpaceshipTechType::jet_engine)},
            {item_kind::tool_tech, std::int32_t(ToolTechType::laser)},
            {item_kind::vehicle_tech, std::int32_t(VehicleTechType::scaner)},
            {item_kind::raw_material, std::int32_t(RawMaterialType::steel)},
        };
        const ImGuiStyle& style = ImGui::GetStyle();
        const float gap = style.ItemSpacing.x;
        const float close_w = ImGui::CalcTextSize(label(texts, WorldLabel::close).c_str()).x +
                              2 * style.FramePadding.x + 24 * s();
        const float avail = ImGui::GetContentRegionAvail().x;
        const float n_categories = float(std::size(k_tech_types));
        const float category_h = std::max(72 * s(), ui::min_touch_px());
        // The categories and Close share the top row where they fit; on a
        // narrow screen Close takes a row of its own above them.
        const bool one_row = n_categories * (category_h + gap) + close_w <= avail;
        const float category_w =
            one_row ? category_h
                    : std::min(category_h * 1.4f, (avail - (n_categories - 1) * gap) / n_categories);
        auto close = [&] {
            ImGui::SetCursorPosX(ImGui::GetWindowWidth() - style.WindowPadding.x - close_w);
            if (ui::button("tech_tree/close", label(texts, WorldLabel::close),
                           platform::vec2(close_w, 52 * s()))) {
                click();
                tree_open = false;
            }
        };
        if (!one_row) close();
        for (TechType t : k_tech_types) {
            const int n = int(t);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            // Kept from before the button because pressing it may change the page, and the pop
            // below has to match this push.
            const bool on = tree->page() == t;
            if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            if (ui::button(platform::cat("tech_tree/category/", n), "",
                           platform::vec2(category_w, category_h))) {
                click();
                tree->OpenCotegory(t);
            }
            if (on) ImGui::PopStyleColor();
            const float icon = std::min(category_w, category_h) - 16 * s();
            const ImVec2 c(p.x + category_w * 0.5f, p.y + category_h * 0.5f);
            icon_at(k_category_icons[n], ImVec2(c.x - icon * 0.5f, c.y - icon * 0.5f),
                    ImVec2(c.x + icon * 0.5f, c.y + icon * 0.5f));
            // After the last category the row goes on only if Close is to share it; otherwise the
            // line ends here and the separator follows.
            if (n + 1 < int(n_categories) || one_row) ImGui::SameLine();
        }
        if (one_row) close();
        ImGui::Separator();
        // As many columns as keep a unit's name readable.
        unit_columns = std::clamp(int((avail + gap) / (230 * s() + gap)), 1, 4);
        // Three rows of units where the screen has room, else a scrolling list.
        const float rows_h = 3 * (88 * s() + style.ItemSpacing.y);
        const float left_h = room_h - ImGui::GetCursorPosY() - 2 * style.WindowPadding.y;
        // Takes the three rows or the height that is left, whichever is less, but not below one
        // card. At scale 1 with a spacing of 8 the rows need 288; with 200 left the list is 200
        // high and scrolls, and with 50 left it is still 88.
        ImGui::BeginChild("units", ImVec2(0, std::max(88 * s(), std::min(rows_h, left_h))));
        // Measured inside the child, whose content can be narrower than the panel around it, for
        // instance when a scrollbar shows.
        unit_width = (ImGui::GetContentRegionAvail().x - (unit_columns - 1) * gap) / float(unit_columns);
        int col = 0;
        for (tech_tree_unit& u : tree->units()) {
            if (u.tech_type != tree->page()) continue;
            // The column counter advances after the page filter, so units of other categories
            // leave no holes in the grid.
            if (col++ % unit_columns != 0) ImGui::SameLine();
            unit_button(platform::cat("tech_tree/units/", int(u.tech_type), "_", u.target), u.item(),
                        name(u.item()), u.tech_open, u.tech_cost, [&] { TryUnlock(u); });
        }
        ImGui::EndChild();
        // Back to 0, the value at which unit_button falls back to a quarter of the row.
        unit_width = 0;
        skin::end_panel();
    }

    void TryUnlock(tech_tree_unit& u) {
        click();
        tree->TryUnlock(u);
    }

    // Draws one card for either tree: an empty button for the press, then the icon, the name and
    // the price painted over it. Height, width and line breaking come from unit_width and
    // unit_two_lines, which the calling screen sets before its loop. on_click runs before this
    // returns, so lambdas may capture loop variables by reference.
    template <class F>
    void unit_button(const std::string& path, std::optional<item_ref> ref, const std::string& text, bool open,
                     int cost, F&& on_click) {
        const float w = (ImGui::GetContentRegionAvail().x - 3 * ImGui::GetStyle().ItemSpacing.x) / 4.0f;
        const ImVec2 size(unit_width > 0 ? unit_width : w, (unit_two_lines ? 112 : 88) * s());
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::BeginDisabled(open);
        const bool pressed = ui::button(path, "", platform::vec2(size.x, size.y));
        ImGui::EndDisabled();
        // An owned card is greyed out above, and the second test keeps on_click from running for
        // it whatever the button returns.
        if (pressed && !open) on_click();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Keeps long text inside the card. The last argument intersects this rectangle with the
        // current clip, so a card half scrolled out of the list does not paint beyond it.
        dl->PushClipRect(p, ImVec2(p.x + size.x - 4 * s(), p.y + size.y), true);
        float x = p.x + 8 * s();
        // Without an icon the text starts 8 from the left edge, otherwise 80: 8 of margin, 64 of
        // icon and 8 more.
        if (ref) {
            icon_at(*ref, ImVec2(x, p.y + 12 * s()), ImVec2(x + 64 * s(), p.y + 76 * s()));
            x += 72 * s();
        }
        const float right = p.x + size.x - 8 * s();
        const platform::vec4 tone = skin::colour(open ? swatch::owned : swatch::offered);
        const auto [first, second] = unit_two_lines ? wrap_in_two(text, right - x) : name_lines{text, {}};
        ui::text_in_box(first, platform::vec2(x, p.y + 14 * s()), platform::vec2(right, p.y + 40 * s()),
                        tone);
        if (!second.empty())
            ui::text_in_box(second, platform::vec2(x, p.y + 40 * s()), platform::vec2(right, p.y + 66 * s()),
                            tone);
        // Owned units show no price. With two name lines the price sits 24 lower, at 74 rather
        // than 50, which matches the extra height of 112 over 88.
        if (!open) {
            const std::string price = platform::cat(label(texts, WorldLabel::datas), ": ", cost);
            ui::fits(path, price, right - x);
            ui::note_text(price);
            dl->AddText(ImVec2(x, p.y + (unit_two_lines ? 74 : 50) * s()),
                        skin::packed(inv.save().datas >= cost ? swatch::affordable : swatch::unaffordable),
                        price.c_str());
        }
        dl->PopClipRect();
    }

    // A name too long for one line of `width`, broken at the last space
    // that leaves the first line whole; the second is shrunk or cut as needed.
    struct name_lines {
        std::string first, second;
    };
    // Tries the spaces from left to right and keeps the last head that still fits, dropping the
    // space itself. If "Large metal" fits but the full text does not, "Large metal door" becomes
    // "Large metal" and "door". With no space, or a first word already too wide, the whole text
    // stays on the first line and the second is empty.
    static name_lines wrap_in_two(const std::string& text, float width) {
        if (ImGui::CalcTextSize(text.c_str()).x <= width) return {text, {}};
        name_lines best{text, {}};
        for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
            const std::string head = text.substr(0, at);
            if (ImGui::CalcTextSize(head.c_str()).x > width) break;
            best = {head, text.substr(at + 1)};
        }
        return best;
    }

    // --- building tree ------------------------------------------------------------------

    void building_screen() {
        if (!buildings) return;
        begin_panel("building_tree", ImVec2(1000 * s(), 0), ImVec2(0.5f, 0.56f), true);
        ImGui::TextUnformatted(label(texts, WorldLabel::building_tree).c_str());
        ImGui::SameLine(ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - 130 * s());
        if (ui::button("building_tree/close", label(texts, WorldLabel::close),
                       platform::vec2(130 * s(), 52 * s()))) {
            click();
            building_open = false;
        }
        ImGui::Separator();
        // Held sideways the screen is short: five a row keep every block in
        // view. Upright, as many a row as leave every name whole (at the
        // smallest text size), so four metal blocks do not read alike.
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        const float avail = ImGui::GetContentRegionAvail().x;
        int per_row = 5;
        if (screen.x <= screen.y) {
            float widest = 0.0f;
            for (const base_block_tree_unit& u : buildings->units())
                if (const auto* t = texts.GetBaseBlockTexts(u.block_type))
                    widest = std::max(widest, ImGui::CalcTextSize(t->name.c_str()).x * ui::k_min_text_scale);
            // At scale 1 with a gap of 8, a widest name of 180 needs 204. With 700 available that
            // is 708 / 212, so 3 a row; with 360 it comes to 1 and is raised to 2, and the names
            // may then need the second line.
            const float need = widest + 24 * s();
            per_row = std::clamp(static_cast<int>((avail + gap) / (need + gap)), 2, 4);
        }
        unit_width = (avail - float(per_row - 1) * gap) / float(per_row);
        // Names cut short read alike ("Metal…" four times): any name too
        // long for its card gives every card a second line.
        const float name_room = unit_width - 20 * s();
        // Decided for all cards together so that the rows keep one height. The room is the card
        // less 20, a little under the space unit_button leaves for text when there is no icon. Two
        // cards on 360 with a gap of 8 are 176 wide and leave 156, so a name of 180 turns the
        // second line on.
        unit_two_lines = std::ranges::any_of(buildings->units(), [&](const base_block_tree_unit& u) {
            const auto* t = texts.GetBaseBlockTexts(u.block_type);
            return t && ImGui::CalcTextSize(t->name.c_str()).x > name_room;
        });
        int col = 0;
        for (std::size_t i = 0; i < buildings->units().size(); ++i) {
            base_block_tree_unit& u = buildings->units()[i];
            if (col++ % per_row != 0) ImGui::SameLine();
            const auto* t = texts.GetBaseBlockTexts(u.block_type);
            unit_button(platform::cat("building_tree/base_blocks/", i), std::nullopt,
                        t ? t->name : std::string(localizator::k_missing_text), u.awalable, u.b_cost, [&] {
                            // The click belongs here because unit_button plays none itself; the
                            // tech tree does it in TryUnlock.
                            click();
                            buildings->TryBuyBaseBlock(u);
                        });
        }
        unit_width = 0;
        // unit_button serves the tech tree too, and a flag left on would give that screen tall
        // cards that its list height does not allow for.
        unit_two_lines = false;
        skin::end_panel();
    }

    // --- shop ------------------------------------------------------------------------------

    void shop_screen() {
        begin_panel("shop", ImVec2(1000 * s(), 600 * s()), ImVec2(0.5f, 0.56f), true);
        // The 4.6 is the row counted in tab widths: Buy and Close at 1 each and the two selling
        // tabs at 1.3 each, with three gaps between them. With 984 available and a gap of 8, a tab
        // is 960 / 4.6, about 209, and a selling tab about 271.
        const float tab_w = (ImGui::GetContentRegionAvail().x - 3 * ImGui::GetStyle().ItemSpacing.x) / 4.6f;
        const platform::vec2 tab(tab_w, 52 * s());
        if (ui::button("shop/buy", label(texts, WorldLabel::buy), tab)) {
            click();
            // The tabs are handled before the list is walked, so a switch takes effect in this
            // frame and the loop sees the entries as they are afterwards.
            shop.GoToBuyItems();
        }
        // The switches to the selling lists show while selling, as on the trader's own panel.
        ImGui::SameLine();
        if (ui::button("shop/player",
                       label(texts, WorldLabel::sell) + ": " + label(texts, WorldLabel::inventory),
                       platform::vec2(tab_w * 1.3f, tab.y))) {
            click();
            shop.GoToSellItemsPlayer();
        }
        ImGui::SameLine();
        if (ui::button("shop/ship",
                       label(texts, WorldLabel::sell) + ": " + label(texts, WorldLabel::ship_inventory),
                       platform::vec2(tab_w * 1.3f, tab.y))) {
            click();
            shop.GoToSellItemsShip();
        }
        ImGui::SameLine(ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - tab_w);
        if (ui::button("shop/close", label(texts, WorldLabel::close), tab)) {
            click();
            shop_open = false;
        }
        ImGui::Separator();
        ImGui::BeginChild("items");
        for (std::size_t i = 0; i < shop.entries().size(); ++i) {
            shop_item_button& e = shop.entries()[i];
            const auto ref = e.item ? item_ref_of(*e.item) : std::nullopt;
            // An entry without a drawable item is skipped but keeps its index, since BuyItem and
            // SellItem below take the position in entries() and not the visible row.
            if (!ref) continue;
            const std::string root = platform::cat("shop/items/list/", i, "/");
            ImGui::PushID(int(i));
            icon(*ref, 56 * s());
            ImGui::SameLine();
            ImGui::BeginGroup();
            ImGui::TextUnformatted(name(*ref).c_str());
            ImGui::TextDisabled("%s: %d", label(texts, WorldLabel::price).c_str(), e.item_cost);
            ImGui::EndGroup();
            ImGui::SameLine(330 * s());
            const platform::vec2 step(52 * s(), 52 * s());
            if (ui::button(root + "minus", "-", step)) {
                e.Add(-1);
                click();
            }
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::Text("%s", e.count_text().c_str());
            ImGui::SameLine(500 * s());
            if (ui::button(root + "plus", "+", step)) {
                e.Add(1);
                click();
            }
            ImGui::SameLine();
            ImGui::Text("%s", e.cost_text().c_str());
            ImGui::SameLine(ImGui::GetWindowWidth() - 180 * s());
            bool changed = false;
            // One button per row, whose meaning follows the mode of the shop. Both calls report
            // whether the trade changed anything, which decides if the loop may go on.
            if (shop.buying()) {
                if (ui::button(root + "buy", label(texts, WorldLabel::buy),
                               platform::vec2(150 * s(), step.y))) {
                    click();
                    changed = shop.BuyItem(i);
                }
            } else if (ui::button(root + "sell", label(texts, WorldLabel::sell),
                                  platform::vec2(150 * s(), step.y))) {
                click();
                changed = shop.SellItem(i);
            }
            // The pop comes before the early exit below, so leaving the loop does not leave an ID
            // on the stack. The entry reference is not used again after a trade.
            ImGui::PopID();
            ImGui::Separator();
            if (changed) break;  // the list may have lost an entry
        }
        ImGui::EndChild();
        skin::end_panel();
    }
};

item_screens::item_screens(inventory& inv, currency_service& money, sound_service& sounds,
                           const localizator& texts, const item_icon_atlas& icons)
    : m(std::make_unique<impl>(inv, money, sounds, texts, icons)) {}
// Defined here because impl is complete only at this point; a default in the header would have to
// destroy an incomplete type.
item_screens::~item_screens() = default;

// Starts on the player's own inventory whatever was shown last. Unlike the tab handler it plays no
// click.
void item_screens::OpenInventory() {
    m->CloseAll();
    m->inventory_open = true;
    m->paint(m->inv.GetInventory(InventoryType::player));
}
void item_screens::OpenTechTree() {
    m->CloseAll();
    // Built on the first opening and reused later, so it is renewed on each opening before it is
    // shown.
    if (!m->tree) m->tree = std::make_unique<tech_tree>(m->inv, m->money);
    m->tree->Renew();
    m->tree_open = true;
}
void item_screens::OpenBuildingTree(std::span<const base_block_offer> offers,
                                    std::function<void(BaseBlockType)> give) {
    m->CloseAll();
    // A span does not own its elements, so the offers are copied into impl before the tree is
    // built from that copy. The caller's array need not outlive this call.
    m->offers.assign(offers.begin(), offers.end());
    m->buildings =
        std::make_unique<building_tree>(m->inv.save(), m->inv.alerts(), m->money, m->offers, std::move(give));
    m->building_open = true;
}
// Takes over the caller's share of the stock and hands it to the shop before the screen is raised,
// so the first frame already has this stock set.
void item_screens::OpenItemsShop(std::shared_ptr<InventoryData> stock) {
    m->CloseAll();
    m->shop.SetShopItems(std::move(stock));
    m->shop_open = true;
}
void item_screens::CloseAll() {
    m->CloseAll();
}
bool item_screens::any_open() const {
    return m->inventory_open || m->tree_open || m->building_open || m->shop_open;
}
// Changes which inventory is painted without raising the inventory screen, so OpenInventory has to
// have been called for the change to be seen. The ship and tool versions below work the same way.
void item_screens::OpenPlayerInventory() {
    m->OpenPlayerInventory();
}
void item_screens::OpenShipInventory() {
    m->OpenShipInventory();
}
void item_screens::OpenToolInventory() {
    m->OpenToolInventory();
}
// The window is drawn from within the inventory screen and needs a painted inventory, so this has
// a visible effect only while that screen is open.
void item_screens::OpenItemInfo(const std::shared_ptr<Item>& item) {
    m->OpenItemInfo(item);
}
void item_screens::OpenEmptyInventoryCell(std::int32_t cell, CellType cell_type) {
    m->OpenEmptyInventoryCell(cell, cell_type);
}

// Call once per frame between ImGui's NewFrame and Render. The flags are tested before each
// screen, so a Close pressed inside one ends it from the next frame on, and the money panel still
// appears in this one. It is drawn last, so its amounts include a purchase made in the same frame.
void item_screens::draw() {
    if (!any_open()) return;
    if (m->inventory_open) m->inventory_screen();
    if (m->tree_open) m->tech_tree_screen();
    if (m->building_open) m->building_screen();
    if (m->shop_open) m->shop_screen();
    m->money_panel();
}
