#pragma once
// What the item models need from the game controller: alerts and notices,
// sounds, the currencies and whether the ship and a vehicle are at hand.
// The controller implements it; `recording_item_host` is a stand-in for
// tests and tools that records every call and keeps the currencies in a save.

#include <cstdint>
#include <string>
#include <vector>

#include "items/item_catalogue.h"
#include "save/notification_enums.h"
#include "save/save_records.h"

// Values are the sound service's SoundType numbers.
enum class item_sound : std::int32_t { button_click = 0, power_up = 6, create_item = 7, create_tech = 8 };

// The item banner: what was gained and how many (a plain decimal number).
struct item_natif {
    item_ref item;
    std::string name;
    std::string count;
};

// The blueprint notice: the product's name and icon.
struct blueprint_natif {
    item_ref target;
    std::string name;
};

class item_host {
public:
    virtual ~item_host() = default;

    virtual void SetAlert(AlertType alert) = 0;
    virtual void SetAddItemNatif(const item_natif& natif) = 0;
    virtual void SetAddBlueprintNatif(const blueprint_natif& natif) = 0;
    virtual void PlaySound(item_sound sound) = 0;

    // Add `amount` (negative to spend) to money or data points; a spend the
    // balance cannot cover is refused with false and changes nothing.
    virtual bool AddMoney(std::int32_t amount) = 0;
    virtual bool AddDatas(std::int32_t amount) = 0;

    // The ship is in reach for gains, the ship screen and shop purchases.
    virtual bool CheckCurShipAwalable() const = 0;
    // The current ship's inventory, or null without a current ship.
    virtual InventoryData* CurrentShipInventory() const = 0;
    // The game makes no vehicle; a controller that does answers here.
    virtual InventoryData* VehicleInventory() const { return nullptr; }
};

class recording_item_host final : public item_host {
public:
    explicit recording_item_host(GameSave& save) : m_save(save) {}

    void SetAlert(AlertType alert) override { alerts.push_back(alert); }
    void SetAddItemNatif(const item_natif& natif) override { item_natifs.push_back(natif); }
    void SetAddBlueprintNatif(const blueprint_natif& natif) override { blueprint_natifs.push_back(natif); }
    void PlaySound(item_sound sound) override { sounds.push_back(sound); }
    bool AddMoney(std::int32_t amount) override { return add(m_save.money, amount); }
    bool AddDatas(std::int32_t amount) override { return add(m_save.datas, amount); }
    bool CheckCurShipAwalable() const override { return ship_awalable && ship_inventory; }
    InventoryData* CurrentShipInventory() const override { return ship_inventory; }
    InventoryData* VehicleInventory() const override { return vehicle_inventory; }

    std::vector<AlertType> alerts;
    std::vector<item_natif> item_natifs;
    std::vector<blueprint_natif> blueprint_natifs;
    std::vector<item_sound> sounds;
    bool ship_awalable = true;
    InventoryData* ship_inventory = nullptr;
    InventoryData* vehicle_inventory = nullptr;

private:
    static bool add(std::int32_t& balance, std::int32_t amount) {
        const std::int64_t next = std::int64_t(balance) + amount;
        if (next < 0 || next > INT32_MAX) return false;
        balance = static_cast<std::int32_t>(next);
        return true;
    }
    GameSave& m_save;
};
