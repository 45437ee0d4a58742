#pragma once
// Shops: traders' stocks, the shop terminal's stock, and the buy and sell
// lists with their amount selectors. Headless models over the inventory
// model; the screen (item_screens.h) draws them. Buying and selling use the
// catalogue price of the record's kind and type. Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "items/inventory.h"
#include "services/currency_service.h"

namespace platform {
class xorshift_random;
}

// A trader's stock: the system's natural materials (each once, in the order
// given) with 100 to 299 units, then k of the catalogue's made goods in a
// random order with 3 to 29 units, k drawn from 3 up to one less than their
// number. Records keep addres -1: a stock has no cells.
std::shared_ptr<InventoryData> GenInventory(std::span<const RawMaterialType> system_minerals,
                                            const item_catalogue& catalogue,
                                            platform::xorshift_random& random);

// A trader NPC's stock, generated on first use and kept for the trader's life.
class shop_inventory {
public:
    std::shared_ptr<InventoryData> GetSelerInventory(std::span<const RawMaterialType> system_minerals,
                                                     const item_catalogue& catalogue,
                                                     platform::xorshift_random& random);

private:
    std::shared_ptr<InventoryData> items_inventory;
};

// A shop terminal's fixed stock: 20 iron and 20 steel.
std::shared_ptr<InventoryData> make_terminal_stock();

// One entry of the list on screen.
struct shop_item_button {
    std::shared_ptr<Item> item;
    std::int32_t count = 1;  // the amount chosen
    std::int32_t item_cost = 0;

    // Steps the amount; past the record's count it wraps to 1, at 0 or below
    // to the record's count.
    void Add(std::int32_t step);
    std::int64_t total() const { return std::int64_t(count) * item_cost; }
    std::string count_text() const;  // "3/20"
    std::string cost_text() const;   // unit price times amount
};

class items_shop {
public:
    items_shop(inventory& inv, currency_service& money) : m_inv(inv), m_money(money) {}

    // Shows `stock` for buying.
    void SetShopItems(std::shared_ptr<InventoryData> stock);
    void GoToBuyItems();
    void GoToSellItemsPlayer();
    void GoToSellItemsShip();

    bool buying() const { return m_buying; }
    InventoryData* celling_inv() const { return m_celling_inv; }
    std::span<shop_item_button> entries() { return m_entries; }

    // Not enough money: dont_have_money. No inventory with a free cell (ship
    // in reach first, then the player): inventory_if_full. An entry whose
    // record has left the stock is dropped and nothing is paid.
    bool BuyItem(std::size_t entry);
    // Takes the amount out of the inventory on screen and pays for it; an
    // entry whose record is gone is dropped and pays nothing.
    bool SellItem(std::size_t entry);

private:
    void FullItemsList(InventoryData* inv, bool buy);
    std::int32_t price_of(const Item& item) const;

    inventory& m_inv;
    currency_service& m_money;
    std::shared_ptr<InventoryData> m_shop_data;
    InventoryData* m_celling_inv = nullptr;
    bool m_buying = true;
    std::vector<shop_item_button> m_entries;
};
