// Inventory operations: stacking, cell choice, where gains go, moving,
// consuming, installing and uninstalling, and the installed-tech queries.

#include <gtest/gtest.h>

#include "items_fixture.h"

using RT = RawMaterialType;

// --- adding: stacks and cells ------------------------------------------------------

struct add_case {
    const char* name;
    bool full;       // every item cell already used
    bool has_stack;  // an iron stack of 3 is held
    // A wish rather than a demand: if the cell is taken or outside the grid, the first free one is
    // used.
    int cell;        // requested cell (-1: first free)
    bool added;
    int expect_cell;  // cell of the new record; -1 when it joined the stack
};

class AddItem : public ::testing::TestWithParam<add_case> {};

TEST_P(AddItem, StacksOrTakesACell) {
    const add_case& c = GetParam();
    items_world w;
    InventoryData& p = *w.player;
    if (c.has_stack) p.inventory.push_back(raw(RT::iron, 3, 4));
    // Gold always holds cell 0, so the first free cell is 1 when there is no iron stack.
    p.inventory.push_back(raw(RT::gold, 1, 0));
    // Comes after the records above, so that they are part of the full grid and the filler takes
    // what is left.
    if (c.full) items_world::fill(p);
    const auto before = p.inventory.size();

    // The source says count 99 and cell 7, while the call asks for 5 units in another cell. Either
    // source value turning up in the result would show that the record was copied instead of
    // cloned by type.
    EXPECT_EQ(w.inv.AddItemToInvenory(p, *raw(RT::iron, 99, 7), 5, c.cell), c.added);
    if (!c.added) {
        EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::inventory_if_full});
        EXPECT_EQ(p.inventory.size(), before);
        return;
    }
    EXPECT_TRUE(w.alerts.alerts.empty());
    // 3 already held plus 5 added gives 8 on one stack.
    EXPECT_EQ(items_world::count_of(p, RT::iron), c.has_stack ? 8 : 5);
    if (c.expect_cell >= 0) {
        ASSERT_EQ(p.inventory.size(), before + 1);
        EXPECT_EQ(p.inventory.back()->addres, c.expect_cell);
        EXPECT_EQ(p.inventory.back()->count, 5);  // the count given, not the source's
    } else {
        EXPECT_EQ(p.inventory.size(), before);
    }
}

// joins_stack_when_full succeeds because a stack needs no new cell, while full_no_stack is the
// same grid without iron and fails. Cell 0 holds gold and cell 12 is outside the grid, so both
// requests end up in cell 1.
INSTANTIATE_TEST_SUITE_P(Cases, AddItem,
                         ::testing::Values(add_case{"joins_stack", false, true, -1, true, -1},
                                           add_case{"joins_stack_when_full", true, true, -1, true, -1},
                                           add_case{"first_free_cell", false, false, -1, true, 1},
                                           add_case{"tapped_cell", false, false, 6, true, 6},
                                           add_case{"taken_cell_falls_back", false, false, 0, true, 1},
                                           add_case{"cell_outside_grid_falls_back", false, false, 12, true,
                                                    1},
                                           add_case{"full_no_stack", true, false, -1, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddItem, ATechAddedAsAnItemIsUninstalledAndEmpty) {
    items_world w;
    // Installed and charged to 70, both of which must be gone from the record that lands among the
    // items.
    const auto charged = tech<PlayerTech>(PlayerTechType::shield, 1, 0, true, 70);
    ASSERT_TRUE(w.inv.AddItemToInvenory(*w.player, *charged, 1));
    const auto& t = static_cast<const PlayerTech&>(*w.player->inventory.back());
    EXPECT_FALSE(t.instaled);
    EXPECT_EQ(t.energy, 0.0f);
}

// --- where gains go -------------------------------------------------------------

struct gain_case {
    const char* name;
    bool player_full, ship_reachable, ship_full, vehicle, vehicle_full;
    // Also the index into the targets array below, so the two orders must agree.
    int expect;  // 0 player, 1 ship, 2 vehicle, -1 refused
};

class GainTarget : public ::testing::TestWithParam<gain_case> {};

TEST_P(GainTarget, VehicleThenShipThenPlayer) {
    const gain_case& c = GetParam();
    items_world w;
    auto vehicle = items_world::make(InventoryType::vehicle);
    // A plain pointer is stored here, so the local vehicle must live until the calls are done.
    if (c.vehicle) w.ships.vehicle = vehicle.get();
    w.ships.awalable = c.ship_reachable;
    if (c.player_full) items_world::fill(*w.player);
    if (c.ship_full) items_world::fill(*w.ship);
    if (c.vehicle_full) items_world::fill(*vehicle);
    // An iron stack where the gain must not go: stacks elsewhere are not looked at.
    if (c.player_full) w.player->inventory.front() = raw(RT::iron, 3, w.player->inventory.front()->addres);

    // The target is chosen first, by free cells alone, and the gain then goes there whole.
    const bool ok = w.inv.AddRawMaterialToInventory(RT::iron, 5);
    EXPECT_EQ(ok, c.expect >= 0);
    InventoryData* targets[] = {w.player.get(), w.ship.get(), vehicle.get()};
    for (int i = 0; i < 3; ++i) {
        // The 3 iron planted in a full player inventory must still be 3, whether the gain went
        // elsewhere or was refused.
        const int before = (i == 0 && c.player_full) ? 3 : 0;
        // All three inventories are checked, so a gain that landed twice or was split would be
        // noticed.
        EXPECT_EQ(items_world::count_of(*targets[i], RT::iron), before + (i == c.expect ? 5 : 0)) << i;
    }
    if (ok) {
        ASSERT_EQ(w.alerts.item_natifs.size(), 1u);
        EXPECT_EQ(w.alerts.item_natifs[0].count, "5");
        EXPECT_TRUE(w.alerts.alerts.empty());
    } else {
        EXPECT_EQ(w.alerts.alerts, std::vector{AlertType::inventory_if_full});
        EXPECT_TRUE(w.alerts.item_natifs.empty());
    }
}

// In refused_with_stack_but_no_cell the player holds an iron stack that AddItemToInvenory could
// extend, but the search for a target asks for a free cell and finds none, so the gain is refused.
// An unreachable ship is skipped in the same way as a full one, and a vehicle with room comes
// before both.
INSTANTIATE_TEST_SUITE_P(
    Cases, GainTarget,
    ::testing::Values(gain_case{"ship_before_player", false, true, false, false, false, 1},
                      gain_case{"player_when_ship_out_of_reach", false, false, false, false, false, 0},
                      gain_case{"player_when_ship_full", false, true, true, false, false, 0},
                      gain_case{"ship_when_player_full", true, true, false, false, false, 1},
                      gain_case{"refused_with_stack_but_no_cell", true, false, false, false, false, -1},
                      gain_case{"refused_when_all_full", true, true, true, false, false, -1},
                      gain_case{"vehicle_first", false, true, false, true, false, 2},
                      gain_case{"full_vehicle_skipped", false, true, false, true, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GainTarget, ShopsNeverUseTheVehicle) {
    items_world w;
    auto vehicle = items_world::make(InventoryType::vehicle);
    w.ships.vehicle = vehicle.get();
    // The vehicle has room, so only the false argument can be what keeps it out of the choice.
    EXPECT_EQ(w.inv.FindNotFullInventory(false), w.ship.get());
    EXPECT_EQ(w.inv.FindNotFullInventory(true), vehicle.get());
}

// --- moving and consuming ------------------------------------------------------

struct move_case {
    const char* name;
    int amount;
    bool target_stack;  // the ship holds iron already
    bool target_full;
    bool moved;
    int left_in_source;  // iron left in the player inventory
    int in_target;       // iron in the ship afterwards
};

class MoveItem : public ::testing::TestWithParam<move_case> {};

TEST_P(MoveItem, Table) {
    const move_case& c = GetParam();
    items_world w;
    // The test keeps the pointer because MoveItem is handed the record in the list, not a
    // description of it.
    const auto stack = raw(RT::iron, 10, 2);
    w.player->inventory = {stack};
    // Added before the fill, so a full ship can still hold an iron stack.
    if (c.target_stack) w.ship->inventory.push_back(raw(RT::iron, 4, 0));
    if (c.target_full) items_world::fill(*w.ship);
    // The outcome is all or nothing: on a refusal both counts stay as they were.
    EXPECT_EQ(w.inv.MoveItem(*w.player, *w.ship, *stack, c.amount), c.moved);
    EXPECT_EQ(items_world::count_of(*w.player, RT::iron), c.left_in_source);
    EXPECT_EQ(items_world::count_of(*w.ship, RT::iron), c.in_target);
    if (c.left_in_source > 0) {
        ASSERT_EQ(w.player->inventory.size(), 1u);
        EXPECT_EQ(w.player->inventory[0]->addres, 2);  // the remainder keeps its cell
    } else {
        EXPECT_TRUE(w.player->inventory.empty());  // the cell is freed
    }
}

// Merging adds up, 4 + 10 = 14. A full target is refused even when it holds iron, so MoveItem is
// stricter than AddItemToInvenory, which would join the stack. Asking for 11 of 10 moves nothing
// rather than the 10 there are, and an amount of 0 counts as a refusal, not as an empty success.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveItem,
    ::testing::Values(move_case{"whole_stack_merges", 10, true, false, true, 0, 14},
                      move_case{"whole_stack_new_cell", 10, false, false, true, 0, 10},
                      move_case{"part_of_stack", 3, false, false, true, 7, 3},
                      move_case{"full_target_refused_even_with_stack", 3, true, true, false, 10, 4},
                      move_case{"more_than_held_refused", 11, false, false, false, 10, 0},
                      move_case{"nothing_refused", 0, false, false, false, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsumeItem, TheRecordItselfOrNothing) {
    items_world w;
    const auto stack = raw(RT::iron, 5, 0);
    w.player->inventory = {stack};
    // 6 of 5 is refused whole; the count is not brought down to 0.
    EXPECT_FALSE(w.inv.ConsumeItem(*w.player, *stack, 6));
    EXPECT_EQ(stack->count, 5);
    EXPECT_TRUE(w.inv.ConsumeItem(*w.player, *stack, 2));
    EXPECT_EQ(stack->count, 3);
    // A similar record that is not in the list is not consumed, and says so.
    EXPECT_FALSE(w.inv.ConsumeItem(*w.player, *raw(RT::iron, 5, 0), 1));
    // The record is looked up by identity, so the equal stack in the list keeps its 3 units.
    EXPECT_EQ(stack->count, 3);
    // Taking the exact count removes the record. The local pointer keeps the object alive after
    // the list has dropped it.
    EXPECT_TRUE(w.inv.ConsumeItem(*w.player, *stack, 3));
    EXPECT_TRUE(w.player->inventory.empty());
}

// --- installing and uninstalling ----------------------------------------------------

TEST(InstallTech, FromAStackIntoTheFirstFreeSlot) {
    items_world w;
    const auto stack = tech<PlayerTech>(PlayerTechType::shield, 3, 1);
    w.player->inventory = {stack};
    // Slot 0 is in use, so the shield has to go to slot 1.
    w.player->techs = {tech<PlayerTech>(PlayerTechType::moution_module, 0, 0, true, 100)};
    ASSERT_TRUE(w.inv.InstallTech(*w.player, *stack));
    // One unit leaves the stack of 3, and the rest stays among the items.
    EXPECT_EQ(stack->count, 2);
    ASSERT_EQ(w.player->techs.size(), 2u);
    // A new record, not the stack: it has count 1, starts without energy and takes its own slot
    // number.
    const auto& t = static_cast<const PlayerTech&>(*w.player->techs[1]);
    EXPECT_EQ(t.tech_type, PlayerTechType::shield);
    EXPECT_TRUE(t.instaled);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.energy, 0.0f);
    EXPECT_EQ(t.addres, 1);
}

struct install_case {
    const char* name;
    // A function rather than a ready record, because a shared one would carry changes from test to
    // test. The lambdas in the table convert to this pointer type only if they capture nothing and
    // return exactly shared_ptr<Item>, hence their explicit conversions.
    std::shared_ptr<Item> (*make)();
    bool ship_exists;
    bool already_installed;
    bool slots_full;
    AlertType alert;
};

class InstallRefused : public ::testing::TestWithParam<install_case> {};

TEST_P(InstallRefused, RaisesTheAlertAndConsumesNothing) {
    const install_case& c = GetParam();
    items_world w;
    if (!c.ship_exists) w.ships.ship = nullptr;
    const auto stack = c.make();
    w.player->inventory = {stack};
    // Null when the ship or vehicle the tech belongs to is absent. The alerts are cleared next so
    // that only those of InstallTech are compared.
    InventoryData* owner = w.inv.TechOwner(*stack);
    w.alerts.alerts.clear();
    // A bare clone is enough to block the slot, since the check for a tech already installed goes
    // by type.
    if (owner && c.already_installed) owner->techs.push_back(CreateCloneItem(stack.get()));
    // Lowers the limit to the number installed; with no techs yet that makes it 0, so the owner is
    // full without any filler.
    if (owner && c.slots_full) owner->max_techs_cells = static_cast<int>(owner->techs.size());
    const auto techs_before = owner ? owner->techs.size() : 0;
    EXPECT_FALSE(w.inv.InstallTech(*w.player, *stack));
    // Exactly one alert is expected, so a refusal may not raise a second, more general one.
    EXPECT_EQ(w.alerts.alerts, std::vector{c.alert});
    // Every row makes a stack of 2, so one consumed unit would show.
    EXPECT_EQ(stack->count, 2);
    if (owner) {
        EXPECT_EQ(owner->techs.size(), techs_before);
    }
}

// no_vehicle needs no flag of its own, because the test world starts without a vehicle. slots_full
// reuses the alert for a full inventory, so that alert can mean slots as well as item cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallRefused,
    ::testing::Values(
        install_case{"same_type_installed",
                     [] { return std::shared_ptr<Item>(tech<PlayerTech>(PlayerTechType::shield, 2)); }, true,
                     true, false, AlertType::tech_allready_instaled},
        install_case{"slots_full",
                     [] { return std::shared_ptr<Item>(tech<ToolTech>(ToolTechType::laser, 2)); }, true,
                     false, true, AlertType::inventory_if_full},
        install_case{
            "no_ship",
            [] { return std::shared_ptr<Item>(tech<SpaceshipTech>(SpaceshipTechType::varp_addon, 2)); },
            false, false, false, AlertType::ship_not_awalable},
        install_case{"no_vehicle",
                     [] { return std::shared_ptr<Item>(tech<VehicleTech>(VehicleTechType::scaner, 2)); },
                     true, false, false, AlertType::vehicle_not_awalable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallTech, EachKindGoesToItsOwner) {
    items_world w;
    const auto ship_tech = tech<SpaceshipTech>(SpaceshipTechType::varp_addon, 1, 0);
    const auto tool_tech = tech<ToolTech>(ToolTechType::laser, 1, 1);
    // Both techs lie in the player's items, yet the kind of tech, not the place it came from,
    // picks the inventory whose slots receive it.
    w.player->inventory = {ship_tech, tool_tech};
    ASSERT_TRUE(w.inv.InstallTech(*w.player, *ship_tech));
    ASSERT_TRUE(w.inv.InstallTech(*w.player, *tool_tech));
    // Each stack held one unit, so installing it removes the record altogether.
    EXPECT_TRUE(w.player->inventory.empty());
    EXPECT_EQ(w.ship->techs.size(), 1u);
    EXPECT_EQ(w.tool->techs.size(), 1u);
}

struct uninstall_case {
    const char* name;
    PlayerTechType type;
    bool items_full;
    bool loose_stack;  // an uninstalled unit of the same type lies in the items
    bool done;
};

class UninstallTech : public ::testing::TestWithParam<uninstall_case> {};

TEST_P(UninstallTech, Table) {
    const uninstall_case& c = GetParam();
    items_world w;
    const auto installed = tech<PlayerTech>(c.type, 1, 2, true, 64);
    w.player->techs = {installed};
    // Has to come before the fill, or a full grid would have no cell left for it.
    if (c.loose_stack) w.player->inventory.push_back(tech<PlayerTech>(c.type, 1, 0));
    if (c.items_full) items_world::fill(*w.player);
    EXPECT_EQ(w.inv.UninstallTech(*w.player, *installed), c.done);
    // A refused uninstall leaves the tech in its slot, so the unit is never lost between the two
    // lists.
    EXPECT_EQ(w.player->techs.size(), c.done ? 0u : 1u);
    // Searches the items only, and the match ignores the installed flag and the charge.
    const auto loose = FindSimularItem(w.player->inventory, *installed);
    if (c.done) {
        ASSERT_NE(loose, nullptr);
        // The unit joins the loose one, 1 + 1 = 2, or starts a stack of its own.
        EXPECT_EQ(loose->count, c.loose_stack ? 2 : 1);
        EXPECT_FALSE(static_cast<const PlayerTech&>(*loose).instaled);
        // The charge of 64 is not carried over: items stack by type, and a stack has a single
        // energy value.
        EXPECT_EQ(static_cast<const PlayerTech&>(*loose).energy, 0.0f);
    }
}

// A full list blocks the return only when no loose unit of the type is there to join.
// fixed_type_refused has free cells, so its refusal comes from the type: the catalogue marks
// moution_module with can_uninstall false.
INSTANTIATE_TEST_SUITE_P(
    Cases, UninstallTech,
    ::testing::Values(
        uninstall_case{"into_free_cell", PlayerTechType::shield, false, false, true},
        uninstall_case{"onto_loose_stack_in_full_list", PlayerTechType::shield, true, true, true},
        uninstall_case{"full_list_refused", PlayerTechType::shield, true, false, false},
        uninstall_case{"fixed_type_refused", PlayerTechType::moution_module, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- installed-tech queries -------------------------------------------------------

TEST(TechQueries, WarpRangeAndAdditionalEffects) {
    items_world w;
    const item_catalogue& c = shipped_catalogue();
    // The expected figures are read from the catalogue, so rebalancing it does not break this
    // test.
    const float engine = c.GetSpacehipTechData(SpaceshipTechType::varp_engine)->count;
    const float addon = c.GetSpacehipTechData(SpaceshipTechType::varp_addon)->count;
    // No tech has been put into the ship's slots yet, so the engine's range is the base that
    // add-ons build on.
    EXPECT_EQ(w.inv.GetShipVarpDist(), engine);
    // Put straight into the slots, past the checks of InstallTech, so that two of one type can
    // stand side by side and their sum be tested.
    w.ship->techs.push_back(tech<SpaceshipTech>(SpaceshipTechType::varp_addon, 1, 0, true));
    w.ship->techs.push_back(tech<SpaceshipTech>(SpaceshipTechType::varp_addon, 1, 1, true));
    w.ship->inventory.push_back(
        tech<SpaceshipTech>(SpaceshipTechType::varp_addon, 5, 0));  // loose: not counted
    // Two installed add-ons count and the five loose ones do not.
    EXPECT_EQ(w.inv.GetShipVarpDist(), engine + 2 * addon);

    const float hot = c.GetPlayerTechData(PlayerTechType::hot_protection)->effect;
    EXPECT_EQ(w.inv.GetAdditionalAtmosphereProtetion(AtmosphereType::hot), 0.0f);
    w.player->techs.push_back(tech<PlayerTech>(PlayerTechType::hot_protection, 1, 0, true));
    w.player->techs.push_back(tech<PlayerTech>(PlayerTechType::hot_protection, 1, 1, true));
    EXPECT_EQ(w.inv.GetAdditionalTechCount(PlayerTechType::hot_protection), 2 * hot);
    // The hot atmosphere draws on hot_protection, and the effects of both units add up; a normal
    // atmosphere gets nothing from them.
    EXPECT_EQ(w.inv.GetAdditionalAtmosphereProtetion(AtmosphereType::hot), 2 * hot);
    EXPECT_EQ(w.inv.GetAdditionalAtmosphereProtetion(AtmosphereType::normal), 0.0f);
    EXPECT_EQ(w.inv.GetPlayerTechs(PlayerTechType::hot_protection).size(), 2u);
    // With two of the type installed the single lookup returns the first. It points at the record
    // in the slot, not at a copy.
    EXPECT_EQ(w.inv.GetPlayerTech(PlayerTechType::hot_protection), w.player->techs[0].get());
    // hot_protection adds to the protection but does not count as the protection tech itself, so
    // the lookup finds none.
    EXPECT_EQ(w.inv.GetAtmosphereProtectionTech(), nullptr);
}

TEST(ClearInventory, EmptiesItemsAndKeepsSlots) {
    items_world w;
    w.player->inventory = {raw(RT::iron, 5, 0)};
    w.ship->inventory = {raw(RT::gold, 5, 0)};
    w.player->techs = {tech<PlayerTech>(PlayerTechType::shield, 1, 0, true)};
    // Empties the items of player and ship in one call and leaves the installed shield alone.
    w.inv.ClearInventory();
    EXPECT_TRUE(w.player->inventory.empty());
    EXPECT_TRUE(w.ship->inventory.empty());
    EXPECT_EQ(w.player->techs.size(), 1u);
}
