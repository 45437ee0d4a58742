#pragma once
// The item screens on top of the models: the inventory (item grid, tech
// slots, information, move and remove windows, crafting list and crafting
// windows), the tech tree, the building tree and the shop, with the money
// panel. ImGui code, drawn from the game's UI callback inside a UI frame.
// Every button has a panel path ("inventory/item_info/window/install") so
// scripts and tests can press it; cells are "inventory/items/items/list/<i>"
// and "inventory/items/techs/list/<i>".
//
// Owns nothing of the game: the models, the texts and the icon atlas belong
// to the caller and must outlive the screens. Icons are drawn from the
// atlas through the UI's engine-texture images (plain rectangles headless).
// Main thread only.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "items/inventory.h"
#include "items/item_icons.h"
#include "items/shop.h"
#include "items/trees.h"
#include "services/currency_service.h"
#include "services/sound_service.h"

class localizator;

class item_screens {
public:
    item_screens(inventory& inv, currency_service& money, sound_service& sounds, const localizator& texts,
                 const item_icon_atlas& icons);
    ~item_screens();
    item_screens(const item_screens&) = delete;
    item_screens& operator=(const item_screens&) = delete;

    // The controller's openers; each shows its screen with the money panel.
    void OpenInventory();
    void OpenTechTree();
    // `give` hands a bought block to the base editor (see building_tree).
    void OpenBuildingTree(std::span<const base_block_offer> offers,
                          std::function<void(BaseBlockType)> give = {});
    void OpenItemsShop(std::shared_ptr<InventoryData> stock);
    void CloseAll();
    bool any_open() const;

    // Inventory handlers the controller and scripts may call directly.
    void OpenPlayerInventory();
    void OpenShipInventory();
    void OpenToolInventory();
    void OpenItemInfo(const std::shared_ptr<Item>& item);
    void OpenEmptyInventoryCell(std::int32_t cell, CellType cell_type);

    // Draws whatever is open.
    void draw();

private:
    struct impl;
    std::unique_ptr<impl> m;
};
