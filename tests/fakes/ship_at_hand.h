#pragma once
// The ship and vehicle inventories for tests: whatever the test sets.

#include "items/ship_inventories.h"

class ship_at_hand final : public ship_inventories {
public:
    bool CheckCurShipAwalable() const override { return awalable && ship; }
    InventoryData* CurrentShipInventory() const override { return ship; }
    InventoryData* VehicleInventory() const override { return vehicle; }

    bool awalable = true;
    InventoryData* ship = nullptr;
    InventoryData* vehicle = nullptr;
};
