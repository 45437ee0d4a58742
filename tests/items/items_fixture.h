#pragma once
// A live save with the player, tool and ship inventories, the shipped
// catalogue and recording services, for the item model tests.

#include <gtest/gtest.h>

#include <memory>

#include "fakes/recording_alerts.h"
#include "fakes/recording_currencies.h"
#include "fakes/recording_sounds.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"

inline const item_catalogue& shipped_catalogue() {
    static const catalogue_load_result loaded = load_catalogue(shipped_catalogue_path());
    EXPECT_TRUE(loaded.ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
    return loaded.catalogue;
}

inline std::shared_ptr<Raw_material> raw(RawMaterialType t, int count, int cell = -1) {
    auto r = std::make_shared<Raw_material>();
    r->raw_material_type = t;
    r->count = count;
    r->addres = cell;
    return r;
}

template <class T, class E>
std::shared_ptr<T> tech(E type, int count = 1, int cell = -1, bool installed = false, float energy = 0) {
    auto t = std::make_shared<T>();
    t->tech_type = type;
    t->count = count;
    t->addres = cell;
    t->instaled = installed;
    t->energy = energy;
    return t;
}

struct items_world {
    GameSave save;
    std::shared_ptr<InventoryData> tool = make(InventoryType::tool);
    std::shared_ptr<InventoryData> player = make(InventoryType::player);
    std::shared_ptr<InventoryData> ship = make(InventoryType::ship);
    recording_alerts alerts;
    recording_currencies money{save};
    recording_sounds sounds;
    ship_at_hand ships;
    inventory inv;

    explicit items_world(const localizator* texts = nullptr)
        : inv(save, shipped_catalogue(), alerts, ships, texts) {
        // List order as in a running game: tool, player, then the ship.
        save.inventorys = {tool, player, ship};
        ships.ship = ship.get();
    }

    static std::shared_ptr<InventoryData> make(InventoryType t) {
        auto d = std::make_shared<InventoryData>();
        d->inventory_type = t;
        return d;
    }
    // Fills every free item cell of `d` with single-unit stacks of distinct
    // made goods, so no new stack fits.
    static void fill(InventoryData& d) {
        int type = static_cast<int>(RawMaterialType::steel_parts);
        while (static_cast<int>(d.inventory.size()) < d.max_inventory_cells) {
            d.inventory.push_back(raw(static_cast<RawMaterialType>(type++), 1,
                                      FindEmptyCell(d.inventory, d.max_inventory_cells)));
        }
    }
    static int count_of(const InventoryData& d, RawMaterialType t) {
        int n = 0;
        for (const auto& r : d.inventory)
            if (r->kind() == save_kind::Raw_material && static_cast<Raw_material&>(*r).raw_material_type == t)
                n += r->count;
        return n;
    }
};
