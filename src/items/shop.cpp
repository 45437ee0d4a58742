/*
 * Builds shop stocks and trades over them. The stock functions produce inventories, and items_shop
 * turns one inventory into a list of entries that share its records. The list is rebuilt whenever
 * the stock or the direction of trade is set, and BuyItem and SellItem then work on it by index.
 * Both move the goods before the money, and afterwards drop the entry used up or set its amount
 * back to 1.
 */
#include "items/shop.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/random.h"

namespace {

std::shared_ptr<Raw_material> stock_record(RawMaterialType type, std::int32_t count) {
    auto r = std::make_shared<Raw_material>();
    r->raw_material_type = type;
    r->count = count;
    return r;
}

}  // namespace

std::shared_ptr<InventoryData> GenInventory(std::span<const RawMaterialType> system_minerals,
                                            const item_catalogue& catalogue,
                                            platform::xorshift_random& random) {
    auto stock = std::make_shared<InventoryData>();
    std::vector<RawMaterialType> natural;
    for (RawMaterialType t : system_minerals) {
        // Repeated minerals are dropped by a search rather than a sort, which keeps the given
        // order.
        if (std::find(natural.begin(), natural.end(), t) == natural.end()) natural.push_back(t);
    }
    std::vector<RawMaterialType> made;
    for (const RawMaterialData& d : catalogue.raw_materials_datas) {
        if (d.is_item) made.push_back(d.material_type);
    }
    const int n = static_cast<int>(made.size());
    // range() leaves out its upper end: 3 .. n-1 (3 when n is 3).
    const int k = std::min(random.range(3, n), n);
    // Shuffling the whole list before the cut below makes the part that is kept a random
    // selection, not just a random order. Slot i may swap with itself, as range() leaves out i +
    // 1.
    for (int i = n - 1; i > 0; --i) {
        std::swap(made[static_cast<std::size_t>(i)], made[static_cast<std::size_t>(random.range(0, i + 1))]);
    }
    // k is at most n, so this can only shorten the list: with ten made goods k is 3 to 9, and at
    // least one good stays out.
    made.resize(static_cast<std::size_t>(std::max(k, 0)));

    for (RawMaterialType t : natural) stock->inventory.push_back(stock_record(t, random.range(100, 300)));
    for (RawMaterialType t : made) stock->inventory.push_back(stock_record(t, random.range(3, 30)));
    stock->max_inventory_cells = static_cast<std::int32_t>(stock->inventory.size());
    return stock;
}

std::shared_ptr<InventoryData> shop_inventory::GetSelerInventory(
    std::span<const RawMaterialType> system_minerals, const item_catalogue& catalogue,
    platform::xorshift_random& random) {
    // Later calls ignore their arguments and draw no random numbers. They hand out the same
    // object, so what was bought from the trader stays gone.
    if (!items_inventory) items_inventory = GenInventory(system_minerals, catalogue, random);
    return items_inventory;
}

std::shared_ptr<InventoryData> make_terminal_stock() {
    auto stock = std::make_shared<InventoryData>();
    stock->inventory.push_back(stock_record(RawMaterialType::iron, 20));
    stock->inventory.push_back(stock_record(RawMaterialType::steel, 20));
    return stock;
}

void shop_item_button::Add(std::int32_t step) {
    const std::int32_t have = item ? item->count : 1;
    // The sum is taken in 64 bits so that a large step cannot overflow. With 20 units, 15 plus 10
    // gives 25 and wraps to 1, while 1 minus 1 gives 0 and wraps to 20.
    const std::int64_t next = std::int64_t(count) + step;
    if (next > have) {
        count = 1;
    } else if (next <= 0) {
        // The lower bound of 1 keeps the amount positive even for a record that holds no units.
        count = std::max(have, 1);
    } else {
        count = static_cast<std::int32_t>(next);
    }
}

std::string shop_item_button::count_text() const {
    return platform::cat(count, "/", item ? item->count : 0);
}

std::string shop_item_button::cost_text() const {
    return platform::cat(total());
}

std::int32_t items_shop::price_of(const Item& item) const {
    const auto ref = item_ref_of(item);
    const auto price = ref ? m_inv.catalogue().price(*ref) : std::nullopt;
    return price.value_or(0);
}

void items_shop::FullItemsList(InventoryData* inv, bool buy) {
    m_celling_inv = inv;
    m_buying = buy;
    m_entries.clear();
    if (!inv) return;
    for (const auto& rec : inv->inventory) {
        // The entry shares the record instead of copying it, so its count follows the inventory
        // and BuyItem can find it again by pointer.
        if (rec) m_entries.push_back({rec, 1, price_of(*rec)});
    }
}

void items_shop::SetShopItems(std::shared_ptr<InventoryData> stock) {
    m_shop_data = std::move(stock);
    GoToBuyItems();
}

void items_shop::GoToBuyItems() {
    FullItemsList(m_shop_data.get(), true);
}

void items_shop::GoToSellItemsPlayer() {
    FullItemsList(m_inv.GetInventory(InventoryType::player), false);
}

void items_shop::GoToSellItemsShip() {
    FullItemsList(m_inv.GetInventory(InventoryType::ship), false);
}

bool items_shop::BuyItem(std::size_t index) {
    if (!m_buying || index >= m_entries.size() || !m_shop_data) return false;
    shop_item_button& e = m_entries[index];
    alert_service& alerts = m_inv.alerts();
    if (std::int64_t(m_inv.save().money) < e.total()) {
        alerts.SetAlert(AlertType::dont_have_money);
        return false;
    }
    InventoryData* target = m_inv.FindNotFullInventory(false);
    if (!target) {
        alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    // The search compares pointers, so another record of the same material does not count as this
    // entry's goods.
    const auto in_stock = std::find(m_shop_data->inventory.begin(), m_shop_data->inventory.end(), e.item);
    if (in_stock == m_shop_data->inventory.end() || e.item->count < e.count) {
        platform::log_warning("BuyItem: the entry's record has left the stock; nothing sold");
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
        return false;
    }
    // The local copy keeps the record alive for the count test at the end, whatever happens to the
    // stock's own pointer or the entry.
    const std::shared_ptr<Item> record = e.item;
    const std::int32_t amount = e.count;
    const auto cost = static_cast<std::int32_t>(e.total());
    // Adding comes first because it can fail; at this point the stock and the money are still
    // untouched.
    if (!m_inv.AddItemToInvenory(*target, *record, amount)) return false;
    m_inv.ConsumeItem(*m_shop_data, *record, amount);
    m_money.AddMoney(-cost);
    if (record->count <= 0) {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        // The old amount may exceed what is left: after buying 15 of 20, only 5 remain.
        e.count = 1;
    }
    return true;
}

bool items_shop::SellItem(std::size_t index) {
    if (m_buying || index >= m_entries.size() || !m_celling_inv) return false;
    shop_item_button& e = m_entries[index];
    const std::shared_ptr<Item> record = e.item;
    const std::int32_t amount = e.count;
    const std::int64_t gain = e.total();
    if (!record || !m_inv.ConsumeItem(*m_celling_inv, *record, amount)) {
        platform::log_warning("SellItem: the entry's record is not in the inventory; nothing paid");
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
        return false;
    }
    // The gain is capped before narrowing: 3 units at 1,000,000,000 would make 3,000,000,000,
    // which becomes 2,147,483,647.
    if (!m_money.AddMoney(static_cast<std::int32_t>(std::min<std::int64_t>(gain, INT32_MAX)))) {
        platform::log_warning("SellItem: money would overflow");
    }
    if (record->count <= 0) {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        e.count = 1;
    }
    return true;
}
