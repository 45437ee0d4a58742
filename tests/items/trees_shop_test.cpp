// The tech and building trees, shops, and the icon atlas.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "items/item_icons.h"
#include "items/shop.h"
#include "items/trees.h"
#include "items_fixture.h"
#include "platform/random.h"
#include "platform/render.h"

using RT = RawMaterialType;

namespace {
// Both fields are compared because target is a plain number whose meaning depends on the tech
// type. The result points into the tree's own list, so changes made through it are seen by the
// tree; null means no such unit.
tech_tree_unit* unit_for(tech_tree& tree, TechType type, std::int32_t target) {
    for (auto& u : tree.units()) {
        if (u.tech_type == type && u.target == target) return &u;
    }
    return nullptr;
}
}  // namespace

struct unlock_case {
    const char* name;
    int datas;
    int cost;
    bool unlocked;
};

class TechTreeUnlock : public ::testing::TestWithParam<unlock_case> {};

TEST_P(TechTreeUnlock, PaysWithDataPoints) {
    const unlock_case& c = GetParam();
    items_world w;
    w.save.datas = c.datas;
    tech_tree tree(w.inv, w.money);
    tech_tree_unit* unit = unit_for(tree, TechType::ship, std::int32_t(SpaceshipTechType::planet_scaner));
    ASSERT_NE(unit, nullptr);
    // Overwrites the price taken from the catalogue, so the cases do not depend on shipped prices.
    // It also shows that the unit's own price is the one charged.
    unit->tech_cost = c.cost;  // the price as shown
    EXPECT_EQ(tree.TryUnlock(*unit), c.unlocked);
    if (c.unlocked) {
        EXPECT_EQ(w.save.datas, c.datas - c.cost);
        EXPECT_EQ(w.save.blueprints_spaceship_tech.size(), 1u);
        EXPECT_TRUE(unit->tech_open);
        EXPECT_EQ(w.alerts.blueprint_natifs.size(), 1u);
        // The false result is what counts in the free case, where the balance would stay at 0 even
        // if the unlock went through twice.
        EXPECT_FALSE(tree.TryUnlock(*unit));  // a second click does nothing
        EXPECT_EQ(w.save.datas, c.datas - c.cost);
    } else {
        // Comparing the whole list shows that exactly one alert was raised.
        EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::dont_have_datas});
        EXPECT_EQ(w.save.datas, c.datas);
        EXPECT_TRUE(w.save.blueprints_spaceship_tech.empty());
    }
}

// The cases sit around the limit: 10 points pay a price of 10 and leave 0, while a price of 11 is
// refused and leaves 10. The names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TechTreeUnlock,
                         ::testing::Values(unlock_case{"exact_price", 10, 10, true},
                                           unlock_case{"one_short", 10, 11, false},
                                           unlock_case{"free", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TechTree, AStaleUnitCostsNothing) {
    items_world w;
    w.save.datas = 100;
    tech_tree tree(w.inv, w.money);
    tech_tree_unit* unit = unit_for(tree, TechType::raw, std::int32_t(RT::glass));
    ASSERT_NE(unit, nullptr);
    ASSERT_FALSE(unit->tech_open);
    // Gained from a dialog while the screen was open.
    w.inv.AddBluprint(*tree.blueprint_of(*unit), false);
    // The 100 points are there, but the blueprint is already known, so nothing is charged. The
    // refused attempt also leaves the unit marked as open, which brings the screen back in line
    // with the save.
    EXPECT_FALSE(tree.TryUnlock(*unit));
    EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::blueprint_allready_have});
    EXPECT_EQ(w.save.datas, 100);
    EXPECT_TRUE(unit->tech_open);
}

TEST(TechTree, UnitsFollowTheCatalogueAndPricesComeFromIt) {
    items_world w;
    tech_tree tree(w.inv, w.money);
    const item_catalogue& c = w.inv.catalogue();
    // One unit for each blueprint in the five tables. A new blueprint table in the catalogue has
    // to be added to this sum as well as to the tree.
    EXPECT_EQ(tree.units().size(), c.blueprints_player_tech.size() + c.blueprints_spaceship_tech.size() +
                                       c.blueprints_tool_tech.size() + c.blueprints_vehicle_tech.size() +
                                       c.blueprints_raw_material.size());
    std::size_t raw_units = 0;
    for (const auto& u : tree.units()) {
        EXPECT_EQ(u.tech_cost, tree.blueprint_of(u)->cost);
        // The comparison adds 1 for a raw material unit and 0 for the others.
        raw_units += u.tech_type == TechType::raw;
    }
    EXPECT_EQ(raw_units, c.blueprints_raw_material.size());
}

TEST(BuildingTree, BuysABlockOnce) {
    items_world w;
    w.save.datas = 12;
    // The floor is owned beforehand, so its unit has to start as available although nothing was
    // bought.
    w.save.awalable_base_blocks = {BaseBlockType::metal_floor_1};
    const base_block_offer offers[] = {{BaseBlockType::metal_floor_1, 5},
                                       {BaseBlockType::metal_wall_door, 8},
                                       {BaseBlockType::metal_balka, 20}};
    building_tree tree(w.save, w.alerts, w.money, offers);
    ASSERT_EQ(tree.units().size(), 3u);
    EXPECT_TRUE(tree.units()[0].awalable);
    // The door costs 8, so 12 points drop to 4, which is then too little for the 20 of the last
    // offer.
    EXPECT_TRUE(tree.TryBuyBaseBlock(tree.units()[1]));
    EXPECT_EQ(w.save.datas, 4);
    EXPECT_EQ(w.save.awalable_base_blocks.back(), BaseBlockType::metal_wall_door);
    EXPECT_FALSE(tree.TryBuyBaseBlock(tree.units()[1]));  // owned: nothing spent
    EXPECT_FALSE(tree.TryBuyBaseBlock(tree.units()[2]));  // too dear
    // The order follows the two refused calls. The successful purchase adds nothing to this list.
    EXPECT_EQ(w.alerts.alerts, (std::vector{AlertType::blueprint_allready_have, AlertType::dont_have_datas}));
    EXPECT_EQ(w.save.datas, 4);
    EXPECT_EQ(w.save.awalable_base_blocks.size(), 2u);
}

// --- shops -------------------------------------------------------------------------

TEST(ShopEntry, AmountWraps) {
    // A record of 5 units, an amount of 5 and a price of 3 each. The amount stays within 1 to 5:
    // one more than 5 gives 1, one less than 1 gives 5, and two less than that gives 3, which
    // costs 3 * 3 = 9.
    shop_item_button e{raw(RT::iron, 5), 5, 3};
    e.Add(1);
    EXPECT_EQ(e.count, 1);
    e.Add(-1);
    EXPECT_EQ(e.count, 5);
    e.Add(-2);
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ(e.count_text(), "3/5");
    EXPECT_EQ(e.cost_text(), "9");
}

namespace {
// The shop is declared after the stock and built on inv and money from the base, which are ready
// by then. The stock is shared with the shop, so tests can read from it what a purchase took and
// can change it behind the shop's back.
struct shop_world : items_world {
    std::shared_ptr<InventoryData> stock = std::make_shared<InventoryData>();
    items_shop shop{inv, money};
    shop_world() {
        stock->inventory = {raw(RT::iron, 20), raw(RT::gold, 3)};
        shop.SetShopItems(stock);
    }
    int iron_price() const {
        return *inv.catalogue().price({item_kind::raw_material, std::int32_t(RT::iron)});
    }
};
}  // namespace

TEST(Shop, BuyPartOfARecord) {
    shop_world w;
    ASSERT_EQ(w.shop.entries().size(), 2u);
    // Sets the amount directly, as the plus button would. Buying 5 of the 20 iron leaves 15 in the
    // stock.
    w.shop.entries()[0].count = 5;
    const int money = w.save.money;
    ASSERT_TRUE(w.shop.BuyItem(0));
    EXPECT_EQ(w.save.money, money - 5 * w.iron_price());
    EXPECT_EQ(items_world::count_of(*w.ship, RT::iron), 5);  // the ship is in reach
    EXPECT_EQ(w.stock->inventory[0]->count, 15);
    // The amount falls back to 1 after a sale, so the next tap does not repeat the larger
    // purchase.
    EXPECT_EQ(w.shop.entries()[0].count, 1);
}

TEST(Shop, BuyingTheWholeRecordRemovesItsEntry) {
    shop_world w;
    // With the ship out of reach, the gold has to go to the player.
    w.ships.awalable = false;
    w.shop.entries()[1].count = 3;
    ASSERT_TRUE(w.shop.BuyItem(1));
    // All 3 gold are bought, so both the entry and the stock record disappear and the iron is
    // left.
    EXPECT_EQ(w.shop.entries().size(), 1u);
    EXPECT_EQ(w.stock->inventory.size(), 1u);
    EXPECT_EQ(items_world::count_of(*w.player, RT::gold), 3);
}

struct refuse_case {
    const char* name;
    int money;
    bool inventories_full;
    AlertType alert;
};

class ShopRefusal : public ::testing::TestWithParam<refuse_case> {};

TEST_P(ShopRefusal, ChangesNothing) {
    const refuse_case& c = GetParam();
    shop_world w;
    w.save.money = c.money;
    if (c.inventories_full) {
        // Both inventories have to be full, because the ship is in reach and would otherwise take
        // the goods.
        items_world::fill(*w.player);
        items_world::fill(*w.ship);
        // Comes after the filling and reuses the cell of the stack it replaces, so the inventory
        // stays full while already holding one iron.
        w.player->inventory[0] = raw(RT::iron, 1, w.player->inventory[0]->addres);  // a stack does not help
    }
    EXPECT_FALSE(w.shop.BuyItem(0));
    // The money in the full case covers the purchase, so the lack of space is the one reason
    // reported.
    EXPECT_EQ(w.alerts.alerts, std::vector{c.alert});
    EXPECT_EQ(w.save.money, c.money);
    EXPECT_EQ(w.stock->inventory[0]->count, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShopRefusal,
                         ::testing::Values(refuse_case{"no_money", 0, false, AlertType::dont_have_money},
                                           refuse_case{"full", 1000, true, AlertType::inventory_if_full}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shop, AStaleEntryNeitherSellsNorPays) {
    shop_world w;
    // The shop made its entries when the stock was set, so entry 0 still stands for the iron that
    // is erased here.
    w.stock->inventory.erase(w.stock->inventory.begin());  // bought out elsewhere
    const int money = w.save.money;
    EXPECT_FALSE(w.shop.BuyItem(0));
    EXPECT_EQ(w.save.money, money);
    EXPECT_EQ(items_world::count_of(*w.ship, RT::iron), 0);
    // The refused purchase also drops the stale entry: of the two, the gold is left.
    EXPECT_EQ(w.shop.entries().size(), 1u);

    // The same on the selling side. The entries are made from the player's items first and the
    // items removed afterwards, so the order of these lines is the point of the test.
    w.player->inventory = {raw(RT::iron, 2, 0)};
    w.shop.GoToSellItemsPlayer();
    w.player->inventory.clear();  // gone before the tap
    EXPECT_FALSE(w.shop.SellItem(0));
    EXPECT_EQ(w.save.money, money);
}

TEST(Shop, SellTheWholeStack) {
    shop_world w;
    w.player->inventory = {raw(RT::iron, 2, 0), tech<PlayerTech>(PlayerTechType::shield, 1, 1)};
    w.shop.GoToSellItemsPlayer();
    ASSERT_EQ(w.shop.entries().size(), 2u);
    EXPECT_FALSE(w.shop.buying());
    // Selling both units empties the stack, so its record leaves the player and its entry leaves
    // the shop. The shield then moves up to index 0, which is why the second sale uses the same
    // index.
    w.shop.entries()[0].count = 2;
    const int money = w.save.money;
    ASSERT_TRUE(w.shop.SellItem(0));
    EXPECT_EQ(w.save.money, money + 2 * w.iron_price());
    EXPECT_EQ(w.shop.entries().size(), 1u);
    ASSERT_EQ(w.player->inventory.size(), 1u);
    // An uninstalled tech sells at its catalogue price.
    ASSERT_TRUE(w.shop.SellItem(0));
    // The balance was noted before the first sale, so the expected sum holds both: two iron and
    // one shield.
    EXPECT_EQ(w.save.money,
              money + 2 * w.iron_price() + w.inv.catalogue().GetPlayerTechData(PlayerTechType::shield)->cost);
    EXPECT_TRUE(w.player->inventory.empty());
}

TEST(ShopStock, NaturalMaterialsThenMadeGoods) {
    const item_catalogue& c = shipped_catalogue();
    int made_total = 0;
    // Counts the made goods in the catalogue; is_item adds 1 or 0.
    for (const auto& d : c.raw_materials_datas) made_total += d.is_item;
    // Twenty seeds, because the stock is random and a single run could miss a value outside the
    // limits.
    for (int seed = 1; seed <= 20; ++seed) {
        platform::xorshift_random random(seed);
        // Iron is listed twice on purpose. The stock has to hold it once and keep the order of
        // first appearance: iron, copper, gold.
        const RT minerals[] = {RT::iron, RT::copper, RT::iron, RT::gold};
        const auto stock = GenInventory(minerals, c, random);
        // Three minerals and at least three made goods. The ASSERT also keeps the later
        // subtraction of 3 from wrapping around.
        ASSERT_GE(stock->inventory.size(), 3u + 3u);
        std::set<int> made_types;
        for (std::size_t i = 0; i < stock->inventory.size(); ++i) {
            const auto& r = static_cast<const Raw_material&>(*stock->inventory[i]);
            // Stock records have no cell of their own, which -1 stands for.
            EXPECT_EQ(r.addres, -1);
            if (i < 3) {
                const RT expected[] = {RT::iron, RT::copper, RT::gold};
                EXPECT_EQ(r.raw_material_type, expected[i]);
                // Natural materials come in amounts of 100 to 299, made goods in amounts of 3 to
                // 29.
                EXPECT_GE(r.count, 100);
                EXPECT_LT(r.count, 300);
            } else {
                EXPECT_TRUE(c.GetRawMaterialData(r.raw_material_type)->is_item);
                EXPECT_GE(r.count, 3);
                EXPECT_LT(r.count, 30);
                made_types.insert(int(r.raw_material_type));
            }
        }
        // A repeated type would make the set smaller than the list. With 8 records, for example, 5
        // different made types are needed.
        EXPECT_EQ(made_types.size(), stock->inventory.size() - 3);  // each once
        // At least one made good is always left out of the stock.
        EXPECT_LE(int(made_types.size()), made_total - 1);
    }
    platform::xorshift_random random(7);
    // With no minerals given, the stock consists of made goods alone.
    const auto only_made = GenInventory({}, c, random);
    for (const auto& r : only_made->inventory) {
        EXPECT_TRUE(c.GetRawMaterialData(static_cast<const Raw_material&>(*r).raw_material_type)->is_item);
    }
    shop_inventory trader;
    const auto first = trader.GetSelerInventory({}, c, random);
    // The trader keeps the stock from the first call. The random source has moved on since, so
    // rolling again would not return the same one.
    EXPECT_EQ(trader.GetSelerInventory({}, c, random), first);
}

// --- icons ---------------------------------------------------------------------------

TEST(ItemIcons, EveryItemHasItsOwnVisibleIcon) {
    const item_catalogue& c = shipped_catalogue();
    const item_icon_atlas atlas(c, 32);
    const std::size_t items = c.raw_materials_datas.size() + c.player_techs_datas.size() +
                              c.spaceship_techs_datas.size() + c.tool_techs_datas.size() +
                              c.vehicle_techs_datas.size() + c.active_items_datas.size();
    ASSERT_EQ(atlas.size(), items);
    // Holds the full pixel data of the icons seen so far, so two items that share a picture are
    // found even if they sit in different places of the atlas.
    std::set<std::vector<std::uint8_t>> seen;
    auto check = [&](item_ref ref) {
        const auto o = atlas.origin(ref);
        ASSERT_TRUE(o.has_value());
        std::vector<std::uint8_t> pixels;
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The origin counts rows from the top while get_pixel counts from the other end,
                // hence the flip. In a texture 256 high, the first row of an icon at height 0 is
                // read at 255.
                const auto p =
                    atlas.texture().get_pixel(o->first + x, atlas.texture().height() - 1 - (o->second + y));
                // Turns the colour values back into whole bytes, so that equal icons compare as
                // exactly equal.
                for (int k = 0; k < 4; ++k) pixels.push_back(std::uint8_t(std::lround(p[k] * 255.0f)));
                opaque += p.a > 0.5f;
            }
        // More than an eighth of the icon has to be mostly opaque: 1024 / 8 = 128, so at least 129
        // pixels. An empty or nearly empty icon fails.
        EXPECT_GT(opaque, 32 * 32 / 8) << int(ref.kind) << "/" << ref.type;
        EXPECT_TRUE(seen.insert(pixels).second) << "icon drawn twice: " << int(ref.kind) << "/" << ref.type;
    };
    for (const auto& d : c.raw_materials_datas)
        check({item_kind::raw_material, std::int32_t(d.material_type)});
    for (const auto& d : c.player_techs_datas) check({item_kind::player_tech, std::int32_t(d.tech_type)});
    for (const auto& d : c.spaceship_techs_datas) check({item_kind::ship_tech, std::int32_t(d.tech_type)});
    for (const auto& d : c.tool_techs_datas) check({item_kind::tool_tech, std::int32_t(d.tech_type)});
    for (const auto& d : c.active_items_datas)
        check({item_kind::active_item, std::int32_t(d.active_item_type)});
    // An item the atlas does not know gives an empty result and not some other item's picture.
    EXPECT_FALSE(atlas.uv({item_kind::raw_material, 999}).has_value());
}
