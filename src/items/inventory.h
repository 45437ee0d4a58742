#pragma once
// The inventory model: the rules for adding, stacking, moving, consuming,
// installing and uninstalling items in the save's inventories, the queries
// about installed techs, and crafting and refuelling. It works in place on
// the live GameSave the controller owns; the catalogue is read-only. Player
// mistakes raise an alert and leave the state unchanged.
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "items/item_catalogue.h"
#include "items/ship_inventories.h"
#include "save/planet_enums.h"
#include "save/save_records.h"
#include "services/alert_service.h"

class localizator;

enum class CellType : std::int32_t { item = 0, tech = 1 };

class inventory {
public:
    // `texts` may be null (banners and notices then carry empty names).
    inventory(GameSave& save, const item_catalogue& catalogue, alert_service& alerts,
              const ship_inventories& ships, const localizator* texts = nullptr);

    GameSave& save() const { return m_save; }
    const item_catalogue& catalogue() const { return m_catalogue; }
    alert_service& alerts() const { return m_alerts; }
    const ship_inventories& ships() const { return m_ships; }

    // The first inventory of the save with that type, or null; the ship's is
    // the controller's current ship inventory.
    InventoryData* GetInventory(InventoryType type) const;

    // --- items ---------------------------------------------------------------
    // Joins a similar stack (no cell needed, even in a full list), else
    // appends a clone with `count` at `cell_addres` (-1: first free cell).
    // A full list raises inventory_if_full and returns false.
    bool AddItemToInvenory(InventoryData& data, const Item& item, std::int32_t count,
                           std::int32_t cell_addres = -1);
    // A gain from the world (mining, gathering, rewards). When no inventory
    // can take it, inventory_if_full is raised and false returned: the caller
    // keeps the material where it came from.
    bool AddRawMaterialToInventory(RawMaterialType type, std::int32_t count);
    // Vehicle (if allowed), then the ship (when in reach), then the player;
    // "not full" counts records against cells; similar stacks are not looked at.
    InventoryData* FindNotFullInventory(bool vehicle) const;
    // Lowers this very record (not a similar one) by `count`, removing it at
    // 0. False, with nothing changed, when the record is not in the list or
    // holds fewer units.
    bool ConsumeItem(InventoryData& inv, const Item& item, std::int32_t count);
    // Refused with inventory_if_full when `to` has no free cell, even when it
    // holds a similar stack.
    bool MoveItem(InventoryData& from, InventoryData& to, const Item& item, std::int32_t count);
    // Removes the whole record from the item list.
    bool RemoveItem(InventoryData& inv, const Item& item);
    // Empties every item list (respawn); slot lists stay.
    void ClearInventory();

    // --- techs ---------------------------------------------------------------
    // Whether `data`'s slots would take a tech like `item`; raises the alert
    // (inventory_if_full, tech_allready_instaled) when not.
    bool CanAddTech(const InventoryData& data, const Item& item);
    // A new installed record (count 1, energy 0) in the first free slot.
    bool AddTechToInventory(InventoryData& data, const Item& item);
    // The slot owner of a tech record by its kind; raises ship_not_awalable or
    // vehicle_not_awalable when that owner does not exist.
    InventoryData* TechOwner(const Item& tech);
    // Installs one unit of an uninstalled stack of `from`, lowering it by one.
    bool InstallTech(InventoryData& from, const Item& tech);
    // Puts one unit back into the same inventory's items; refused (tech stays)
    // when the type cannot be uninstalled or no cell takes it.
    bool UninstallTech(InventoryData& inv, const Item& tech);

    SpaceshipTech* GetSpaceshipTech(SpaceshipTechType type) const;
    float GetShipVarpDist() const;
    PlayerTech* GetPlayerTech(PlayerTechType type) const;
    std::vector<PlayerTech*> GetPlayerTechs(PlayerTechType type) const;
    PlayerTech* GetAtmosphereProtectionTech() const {
        return GetPlayerTech(PlayerTechType::atmosphere_protection);
    }
    float GetAdditionalTechCount(PlayerTechType type) const;
    float GetAdditionalAtmosphereProtetion(AtmosphereType atmosphere) const;

    // --- crafting (crafting.cpp) ---------------------------------------------
    bool PlayerHaveBlueprint(const Blueprint& bp) const;
    // Gives the catalogue's blueprint(s) with the target of `bp`; an owned one
    // raises blueprint_allready_have. Returns whether anything was added.
    bool AddBluprint(const Blueprint& bp, bool message);
    BlueprintRawMaterial* CheckForBlueprint(RawMaterialType type) const;
    // Sum of the type's stacks across every item list; with `consume`, takes
    // `c` (inventories in order, each list last record first) or returns -1
    // and takes nothing when the sum is short.
    std::int32_t FindRawMaterialCount(RawMaterialType type, std::int32_t c, bool consume);
    bool FindIngridients(std::span<const std::shared_ptr<Ingredient>> ings, std::int32_t multily,
                         bool consume);
    // Burns fuel for a tech at `energy`; returns the energy gained, never past 100.
    float CalcFuelForTech(RawMaterialType fuel, float procent_per_fuel, float energy);
    // Refuels a tech record from its catalogue entry; plays power_up.
    void FullTechFuel(Item& tech);

    // The crafting list of an empty cell: owned blueprints with a fresh target
    // record placed at `cell` (tech cells: the inventory's kind; item cells:
    // every raw-material blueprint).
    std::vector<std::shared_ptr<Blueprint>> OpenEmptyInventoryCell(std::int32_t cell, CellType cell_type,
                                                                   InventoryType inventory_type);
    // Prepares the information window's create button for a stack: its first
    // owned raw-material blueprint, targeting that stack's cell.
    BlueprintRawMaterial* PrepareCreateFor(const Raw_material& stack);
    // Crafts one unit of a raw-material blueprint into `inv` (its target's
    // cell, or a similar stack). dont_have_ingridients: nothing taken.
    bool CreateItemButton(InventoryData& inv, const Blueprint& bp);
    // Crafts a tech into `inv`'s slots; the slots are checked before any
    // ingredient is taken.
    bool CreateTechButton(InventoryData& inv, const Blueprint& bp);

private:
    std::string name_of(item_ref ref) const;

    GameSave& m_save;
    const item_catalogue& m_catalogue;
    alert_service& m_alerts;
    const ship_inventories& m_ships;
    const localizator* m_texts;
};

// The display name of an item type in the current language (fixed word
// "ERROR" when the tables lack it).
std::string item_name(const localizator& texts, item_ref ref);
std::string item_description(const localizator& texts, item_ref ref);
