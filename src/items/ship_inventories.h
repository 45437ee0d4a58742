#pragma once
// Whether the ship and a vehicle are at hand, and their inventories: the
// item models ask this of whoever owns the current ship (the controller
// answers until the ship has its own model).

struct InventoryData;

class ship_inventories {
public:
    virtual ~ship_inventories() = default;
    // The ship is in reach for gains, the ship screen and shop purchases.
    virtual bool CheckCurShipAwalable() const = 0;
    // The current ship's inventory, or null without a current ship.
    virtual InventoryData* CurrentShipInventory() const = 0;
    // The game makes no vehicle yet; an owner that does answers here.
    virtual InventoryData* VehicleInventory() const { return nullptr; }
};
