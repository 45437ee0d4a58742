// The controller's item screens: the inventory with its crafting list and
// the tech tree and the shops, over the inventory model of the live save. The screens are
// made again whenever the inventory is (a new or a loaded game), so they
// never outlive the model they point into.
#include "game/main_gui.h"
#include "items/inventory.h"
#include "items/item_icons.h"
#include "items/item_screens.h"
#include "platform/log.h"

bool main_gui::ensure_item_screens() {
    if (!m_inventory || !services.texts || !services.catalogue) return false;
    if (!m_icons) m_icons = std::make_unique<item_icon_atlas>(*services.catalogue);
    if (!m_item_screens || m_screens_for != m_inventory.get()) {
        m_item_screens =
            std::make_unique<item_screens>(*m_inventory, *this, *this, *services.texts, *m_icons);
        m_screens_for = m_inventory.get();
    }
    return true;
}

void main_gui::OpenInventory() {
    if (!world_built || m_map_open || !ensure_item_screens()) return;
    PlaySound(SoundType::button_click);
    m_item_screens->OpenInventory();
}

void main_gui::CloseInventory() {
    if (m_item_screens) m_item_screens->CloseAll();
}

void main_gui::OpenCraftingList() {
    if (!world_built || m_map_open || !ensure_item_screens()) return;
    const InventoryData* player = GetInventory(InventoryType::player);
    if (!player) return;
    auto first_free = [](const std::vector<std::shared_ptr<Item>>& list, std::int32_t cells) {
        for (std::int32_t cell = 0; cell < cells; ++cell) {
            bool taken = false;
            for (const auto& it : list) taken = taken || (it && it->addres == cell);
            if (!taken) return cell;
        }
        return std::int32_t{-1};
    };
    m_item_screens->OpenInventory();
    if (const std::int32_t cell = first_free(player->techs, player->max_techs_cells); cell >= 0) {
        m_item_screens->OpenEmptyInventoryCell(cell, CellType::tech);
    } else if (const std::int32_t c = first_free(player->inventory, player->max_inventory_cells); c >= 0) {
        m_item_screens->OpenEmptyInventoryCell(c, CellType::item);
    } else {
        // Nowhere to put a product: the inventory shows, and says it is full.
        SetAlert(AlertType::inventory_if_full);
    }
}

void main_gui::OpenTechTree() {
    if (!world_built || m_map_open || !ensure_item_screens()) return;
    PlaySound(SoundType::button_click);
    m_item_screens->OpenTechTree();
}

void main_gui::OpenItemsShop(std::shared_ptr<InventoryData> stock) {
    if (!world_built || m_map_open || !stock || !ensure_item_screens()) return;
    m_item_screens->OpenItemsShop(std::move(stock));
}
