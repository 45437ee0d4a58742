// Counting and taking raw materials across inventories, blueprints,
// crafting and refuelling.

#include <gtest/gtest.h>

#include "items_fixture.h"

using RT = RawMaterialType;

// Both inventories start with 10 iron. After a successful take the two remainders add up to 20
// minus the amount taken; after a refusal both are still 10.
struct take_case {
    const char* name;
    int take;
    // The total held before anything is taken, not the amount taken: asking for 3 of 20 answers
    // 20. It is -1 when less is held than asked for.
    int result;       // what FindRawMaterialCount answers
    int left_player;  // iron left in the player's stack (it comes first in the save's list)
    int left_ship;
};

class TakeRawMaterial : public ::testing::TestWithParam<take_case> {};

TEST_P(TakeRawMaterial, AcrossInventoriesInListOrder) {
    const take_case& c = GetParam();
    items_world w;
    w.player->inventory = {raw(RT::iron, 10, 0)};
    w.ship->inventory = {raw(RT::iron, 10, 0)};
    EXPECT_EQ(w.inv.FindRawMaterialCount(RT::iron, c.take, true), c.result);
    EXPECT_EQ(items_world::count_of(*w.player, RT::iron), c.left_player);
    EXPECT_EQ(items_world::count_of(*w.ship, RT::iron), c.left_ship);
    // A stack used up is removed from the list rather than left with count 0, so its cell becomes
    // free.
    if (c.left_player == 0) {
        EXPECT_TRUE(w.player->inventory.empty());
    }
}

// Taking 15 uses up the player's 10 and then 5 of the ship's. Asking for 25 of 20 touches neither
// stack, so the total must be known before the first unit goes.
INSTANTIATE_TEST_SUITE_P(Cases, TakeRawMaterial,
                         ::testing::Values(take_case{"from_first_stack", 3, 20, 7, 10},
                                           take_case{"empties_first_then_second", 15, 20, 0, 5},
                                           take_case{"everything", 20, 20, 0, 0},
                                           take_case{"short_takes_nothing", 25, -1, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeRawMaterial, LastRecordFirstAndSlotsNeverCount) {
    items_world w;
    const auto older = raw(RT::iron, 4, 0);
    const auto newer = raw(RT::iron, 4, 1);  // two stacks of one type: only through a damaged save or a load
    w.player->inventory = {older, raw(RT::gold, 2, 2), newer};
    // With the last argument false the call only counts: 4 + 4 = 8.
    EXPECT_EQ(w.inv.FindRawMaterialCount(RT::iron, 0, false), 8);
    // Within one inventory the later record goes first: all 4 of newer, then 1 of older, which
    // leaves 3. The answer is still the total from before, 8.
    EXPECT_EQ(w.inv.FindRawMaterialCount(RT::iron, 5, true), 8);
    ASSERT_EQ(w.player->inventory.size(), 2u);
    // Comparing pointers shows that the surviving record is older itself, not newer with a changed
    // count.
    EXPECT_EQ(w.player->inventory[0], older);
    EXPECT_EQ(older->count, 3);
    EXPECT_EQ(w.inv.FindRawMaterialCount(RT::gold, 0, false), 2);
}

TEST(FindIngridients, AllOrNothing) {
    items_world w;
    w.player->inventory = {raw(RT::iron, 5, 0), raw(RT::carbon, 1, 1)};
    std::vector<std::shared_ptr<Ingredient>> ings{std::make_shared<Ingredient>(Ingredient{RT::iron, 2}),
                                                  std::make_shared<Ingredient>(Ingredient{RT::carbon, 1})};
    // Two rounds need 4 iron and 2 carbon. The iron would do, but only 1 carbon is held, so the
    // iron listed before it must stay at 5: everything is checked before anything is taken.
    EXPECT_FALSE(w.inv.FindIngridients(ings, 2, true));  // carbon short
    EXPECT_EQ(items_world::count_of(*w.player, RT::iron), 5);
    // One round takes 2 of the 5 iron and the only carbon.
    EXPECT_TRUE(w.inv.FindIngridients(ings, 1, true));
    EXPECT_EQ(items_world::count_of(*w.player, RT::iron), 3);
    EXPECT_EQ(items_world::count_of(*w.player, RT::carbon), 0);
}

// --- blueprints ------------------------------------------------------------------

TEST(AddBluprint, OnceWithANoticeThenRefused) {
    items_world w;
    BlueprintSpaceshipTech bp;
    // Only the target is filled in. It is the key by which AddBluprint finds the catalogue's
    // record, the source of cost and ingredients.
    bp.target_tech = SpaceshipTechType::planet_scaner;
    EXPECT_TRUE(w.inv.AddBluprint(bp, true));
    ASSERT_EQ(w.save.blueprints_spaceship_tech.size(), 1u);
    // An owned blueprint is a copy carrying the catalogue's cost and ingredients.
    const auto& catalogue_bp = *w.inv.catalogue().find_blueprint(bp);
    // Different addresses mean that the save has a blueprint object of its own, so a change to
    // that object does not alter the catalogue's.
    EXPECT_NE(w.save.blueprints_spaceship_tech[0].get(), &catalogue_bp);
    EXPECT_EQ(w.save.blueprints_spaceship_tech[0]->cost, catalogue_bp.cost);
    EXPECT_EQ(w.save.blueprints_spaceship_tech[0]->ingredients.size(), catalogue_bp.ingredients.size());
    ASSERT_EQ(w.alerts.blueprint_natifs.size(), 1u);
    EXPECT_EQ(w.alerts.blueprint_natifs[0].target, (item_ref{item_kind::ship_tech, 4}));

    EXPECT_FALSE(w.inv.AddBluprint(bp, true));
    // The whole list is compared, which also proves that the first, successful call raised no
    // alert.
    EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::blueprint_allready_have});
    EXPECT_EQ(w.save.blueprints_spaceship_tech.size(), 1u);
    EXPECT_EQ(w.alerts.blueprint_natifs.size(), 1u);

    BlueprintPlayerTech quiet;
    quiet.target_tech = PlayerTechType::shield;
    // False as the second argument drops the notice, not the blueprint: the call still succeeds
    // and the notice count stays at 1.
    EXPECT_TRUE(w.inv.AddBluprint(quiet, false));
    EXPECT_EQ(w.alerts.blueprint_natifs.size(), 1u);
}

TEST(AddBluprint, NothingInTheCatalogueMeansNoNotice) {
    items_world w;
    BlueprintPlayerTech none;
    none.target_tech = PlayerTechType::none;  // the catalogue has no blueprint for it
    // False does not always mean already owned: a target unknown to the catalogue is refused too,
    // and nothing is stored.
    EXPECT_FALSE(w.inv.AddBluprint(none, true));
    EXPECT_TRUE(w.save.blueprints_player_tech.empty());
    EXPECT_TRUE(w.alerts.blueprint_natifs.empty());
}

TEST(CraftingList, ItemCellsListEveryRawBlueprintTechCellsTheInventorysKind) {
    items_world w;
    for (const auto& bp : w.inv.catalogue().blueprints_raw_material) w.inv.AddBluprint(*bp, false);
    // One tool and one player blueprint are owned, so the tech cell query below has something to
    // leave out.
    w.inv.AddBluprint(*w.inv.catalogue().blueprints_tool_tech[1], false);
    w.inv.AddBluprint(*w.inv.catalogue().blueprints_player_tech[0], false);

    // For an item cell the inventory type does not narrow the list: a tool inventory is offered
    // every owned raw blueprint.
    const auto items = w.inv.OpenEmptyInventoryCell(4, CellType::item, InventoryType::tool);
    ASSERT_EQ(items.size(), w.inv.catalogue().blueprints_raw_material.size());
    for (const auto& bp : items) {
        ASSERT_NE(bp->target, nullptr);
        // Each listed blueprint has a target item prepared, already carrying the tapped cell.
        EXPECT_EQ(bp->target->addres, 4);
        EXPECT_EQ(bp->target->kind(), save_kind::Raw_material);
    }
    const auto tool = w.inv.OpenEmptyInventoryCell(2, CellType::tech, InventoryType::tool);
    ASSERT_EQ(tool.size(), 1u);
    EXPECT_EQ(tool[0]->target->kind(), save_kind::ToolTech);
    // Nothing for ships was added, so the list is empty; raw blueprints are not offered for a tech
    // cell.
    EXPECT_TRUE(w.inv.OpenEmptyInventoryCell(0, CellType::tech, InventoryType::ship).empty());
}

// --- crafting --------------------------------------------------------------------

namespace {
// Returns the blueprint owned by the save, not the probe, since the tests compare it by address
// with what the inventory hands back. It relies on AddBluprint appending the new entry, so call it
// once on a fresh world.
std::shared_ptr<BlueprintRawMaterial> steel_blueprint(items_world& w) {
    BlueprintRawMaterial probe;
    probe.target_item = RT::steel;
    w.inv.AddBluprint(probe, false);
    return w.save.blueprints_raw_materials.back();  // 2 iron + 1 carbon
}
}  // namespace

TEST(CraftRawMaterial, IntoTheTappedCellOrOntoTheStack) {
    items_world w;
    const auto bp = steel_blueprint(w);
    // Enough for exactly two steel: the first leaves 2 iron and 1 carbon, the second nothing, and
    // the third attempt must fail.
    w.player->inventory = {raw(RT::iron, 4, 0), raw(RT::carbon, 2, 1)};
    // This has to come before CreateItemButton, which is given no cell: the 7 expected below can
    // only come from this call.
    auto list = w.inv.OpenEmptyInventoryCell(7, CellType::item, InventoryType::player);
    ASSERT_TRUE(w.inv.CreateItemButton(*w.player, *bp));
    EXPECT_EQ(w.player->inventory.back()->addres, 7);
    EXPECT_EQ(items_world::count_of(*w.player, RT::steel), 1);

    // From the information window of that stack: one more unit on it.
    auto& steel = static_cast<Raw_material&>(*w.player->inventory.back());
    BlueprintRawMaterial* prepared = w.inv.PrepareCreateFor(steel);
    // PrepareCreateFor finds the owned blueprint by the item's type and returns that same object.
    ASSERT_EQ(prepared, bp.get());
    ASSERT_TRUE(w.inv.CreateItemButton(*w.player, *prepared));
    // The second unit raises the count on the existing record. The reference stays valid although
    // the used-up iron leaves the list, because the vector holds pointers and the steel record
    // itself does not move.
    EXPECT_EQ(steel.count, 2);
    EXPECT_EQ(items_world::count_of(*w.player, RT::iron), 0);

    EXPECT_FALSE(w.inv.CreateItemButton(*w.player, *prepared));
    EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::dont_have_ingridients});
}

TEST(CraftRawMaterial, AFullInventoryKeepsTheIngredients) {
    items_world w;
    const auto bp = steel_blueprint(w);
    // The ingredients lie in the ship while the product is meant for the player, so crafting draws
    // on more than the inventory it fills.
    w.ship->inventory = {raw(RT::iron, 4, 0), raw(RT::carbon, 2, 1)};
    items_world::fill(*w.player);
    w.inv.OpenEmptyInventoryCell(0, CellType::item, InventoryType::player);
    EXPECT_FALSE(w.inv.CreateItemButton(*w.player, *bp));
    EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::inventory_if_full});
    // Room for the product is settled before the ingredients are taken; in the other order this
    // iron would be lost to a failed craft.
    EXPECT_EQ(items_world::count_of(*w.ship, RT::iron), 4);

    // With a steel stack to join, the full inventory takes it.
    w.player->inventory[0] = raw(RT::steel, 1, w.player->inventory[0]->addres);
    EXPECT_TRUE(w.inv.CreateItemButton(*w.player, *bp));
    EXPECT_EQ(items_world::count_of(*w.player, RT::steel), 2);
}

TEST(CraftTech, RefusedBySlotsTakesNothing) {
    items_world w;
    w.inv.AddBluprint(*w.inv.catalogue().blueprints_player_tech[1], false);  // shield
    const auto bp = w.save.blueprints_player_tech.back();
    // Twice the needed amount, so the second attempt below cannot fail for lack of materials.
    for (const auto& ing : bp->ingredients) w.player->inventory.push_back(raw(ing->material, ing->count * 2));
    // The stacks were made without a cell, so each is given its own here.
    for (std::size_t i = 0; i < w.player->inventory.size(); ++i) w.player->inventory[i]->addres = int(i);
    w.inv.OpenEmptyInventoryCell(5, CellType::tech, InventoryType::player);

    ASSERT_TRUE(w.inv.CreateTechButton(*w.player, *bp));
    ASSERT_EQ(w.player->techs.size(), 1u);
    EXPECT_EQ(w.player->techs[0]->addres, 0);  // the first free slot, not the tapped one
    EXPECT_EQ(static_cast<const PlayerTech&>(*w.player->techs[0]).energy, 0.0f);

    // Counts without taking, so it can be compared before and after an attempt.
    const auto held = [&] {
        int n = 0;
        for (const auto& ing : bp->ingredients) n += w.inv.FindRawMaterialCount(ing->material, 0, false);
        return n;
    };
    const int before = held();
    EXPECT_FALSE(w.inv.CreateTechButton(*w.player, *bp));  // a shield is installed already
    EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::tech_allready_instaled});
    EXPECT_EQ(held(), before);
}

// --- refuelling ------------------------------------------------------------------

struct refuel_case {
    const char* name;
    float energy;
    int held;
    int taken;
    // The energy to add, not the new level: at 40 a gain of 60 means a full tank.
    float gained;
};

class Refuel : public ::testing::TestWithParam<refuel_case> {};

TEST_P(Refuel, PercentPerFuel20) {
    const refuel_case& c = GetParam();
    items_world w;
    if (c.held > 0) w.player->inventory = {raw(RT::carbon, c.held, 0)};
    // The call takes the fuel but gets the energy only as a number, so applying the gain is left
    // to the caller.
    EXPECT_EQ(w.inv.CalcFuelForTech(RT::carbon, 20.0f, c.energy), c.gained);
    EXPECT_EQ(items_world::count_of(*w.player, RT::carbon), c.held - c.taken);
    EXPECT_LE(c.energy + c.gained, 100.0f);
    if (c.held == 0) {
        EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::dont_have_raw_mats});
    }
}

// At 40 the gap is 60 and 60 / 20 = 3 units; with 2 held both go and give 40. At 50 the gap needs
// 2.5 units: 2 are taken, yet the gain is the full 50. At 95 a quarter unit is needed, which still
// costs one whole unit, and the gain stops at 5. A full tank takes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Refuel,
                         ::testing::Values(refuel_case{"at40_plenty", 40, 10, 3, 60},
                                           refuel_case{"at40_exactly_enough", 40, 3, 3, 60},
                                           refuel_case{"at40_short", 40, 2, 2, 40},
                                           // One unit of 20 into a tank 5 short: capped, not 115.
                                           refuel_case{"at95_last_unit_capped", 95, 1, 1, 5},
                                           refuel_case{"at95_plenty", 95, 2, 1, 5},
                                           refuel_case{"at50_half_rounds_to_even", 50, 10, 2, 50},
                                           refuel_case{"nothing_held", 40, 0, 0, 0},
                                           refuel_case{"full_takes_nothing", 100, 5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Refuel, FullTechFuelUsesTheCatalogueAndEndsAtMost100) {
    items_world w;
    const auto* data = w.inv.catalogue().GetPlayerTechData(PlayerTechType::moution_module);
    ASSERT_GT(data->fuel_per_second, 0.0f);
    // One point below full with a single unit of fuel, so the cap decides the result.
    const auto module = tech<PlayerTech>(PlayerTechType::moution_module, 0, 0, true, 99);
    w.player->techs = {module};
    w.player->inventory = {raw(data->fuel, 1, 0)};
    // Unlike CalcFuelForTech, this writes the new energy into the record. The unit is used up
    // whole even though only one point fitted.
    w.inv.FullTechFuel(*module);
    EXPECT_EQ(module->energy, 100.0f);
    EXPECT_TRUE(w.player->inventory.empty());
}
