#pragma once
// The item catalogue: what does not change from one game to the next (icon,
// price, fuel, fuel rates, strength) for every item type, and every blueprint
// that exists. Read-only after loading (catalogue_load.h); the save refers to
// entries by enumeration value only.
//
// Lookups scan an array from the start and return the first record whose key
// matches, or nullptr. The loader guarantees one record per enumeration value,
// so nullptr only shows up with hand-built catalogues.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "save/item_ref.h"
#include "save/save_items.h"

// How an icon is drawn (item_icons.h): a silhouette and two colours. The
// loader refuses two items with the same three, so every icon is distinct.
enum class icon_shape : std::uint8_t {
    ore,       // rough rock chunk with veins
    crystal,   // faceted prism
    gas,       // bubbles
    liquid,    // drop
    powder,    // heap of grains
    ingot,     // bar
    plate,     // bolted plate
    pane,      // glass pane with a glint
    magnet,    // horseshoe
    coil,      // wire spool
    gear,      // cog wheel
    chip,      // square chip with pins
    lens,      // ring with a glint
    orb,       // glowing sphere with a halo
    canister,  // fuel can
    battery,   // cell with a cap
    shield,    // crest
    module,    // suit module with a light
    boots,     // boot with a wing
    tank,      // oxygen bottle
    gun,       // barrel and grip
    engine,    // nozzle with a flame
    dish,      // scanner dish
    spiral,    // warp spiral
    portal,    // ring with arrows
    wrench,    // tool
    map,       // folded map
    letter,    // envelope
    count
};

struct item_icon {
    icon_shape shape = icon_shape::ore;
    std::uint32_t color = 0x808080;   // 0xRRGGBB, the silhouette
    std::uint32_t accent = 0xffffff;  // 0xRRGGBB, details
    bool operator==(const item_icon&) const = default;
};

struct RawMaterialData {
    RawMaterialType material_type = RawMaterialType::beryllium;
    item_icon ico;
    std::int32_t cost = 0;
    bool is_item = false;  // a made good; shops choose and size their stock by it
};

// The four tech kinds share their first six fields, in this order.
struct PlayerTechData {
    PlayerTechType tech_type = PlayerTechType::none;
    item_icon ico;
    bool can_uninstall = true;
    RawMaterialType fuel = RawMaterialType::beryllium;
    float procent_per_fuel = 0;  // energy percent per unit of fuel
    float fuel_per_second = 0;   // above 0: the tech has an energy level
    float effect = 0;            // strength, summed per installed tech
    std::int32_t cost = 0;
};

struct SpaceshipTechData {
    SpaceshipTechType tech_type = SpaceshipTechType::blaster;
    item_icon ico;
    bool can_uninstall = true;
    RawMaterialType fuel = RawMaterialType::beryllium;
    float procent_per_fuel = 0;
    float fuel_per_second = 0;
    float count = 0;  // warp range for varp_engine and varp_addon
    std::int32_t cost = 0;
    bool is_weapon = false;
    std::string weapon_obj;  // object template mounted for weapon techs
};

struct ToolTechData {
    ToolTechType tech_type = ToolTechType::crafter;
    item_icon ico;
    bool can_uninstall = true;
    RawMaterialType fuel = RawMaterialType::beryllium;
    float procent_per_fuel = 0;
    float fuel_per_second = 0;
    std::int32_t cost = 0;
};

struct VehicleTechData {
    VehicleTechType tech_type = VehicleTechType::scaner;
    item_icon ico;
    bool can_uninstall = true;
    RawMaterialType fuel = RawMaterialType::beryllium;
    float procent_per_fuel = 0;
    float fuel_per_second = 0;
    std::int32_t cost = 0;
};

struct ActiveItemData {
    ActiveItemType active_item_type = ActiveItemType::map;
    item_icon ico;
    std::int32_t cost = 0;
};

// The kind and type of a record; none for the bare Item and Tech bases.
std::optional<item_ref> item_ref_of(const Item& item);
// A fresh record of the kind, with the type set and creation defaults.
std::shared_ptr<Item> make_item(item_ref ref);

// The fields the four tech kinds share, copied out of their catalogue record.
struct tech_props {
    bool can_uninstall = true;
    RawMaterialType fuel = RawMaterialType::beryllium;
    float procent_per_fuel = 0;
    float fuel_per_second = 0;
    bool has_energy() const { return fuel_per_second > 0; }
};

struct item_catalogue {
    std::vector<RawMaterialData> raw_materials_datas;
    std::vector<PlayerTechData> player_techs_datas;
    std::vector<SpaceshipTechData> spaceship_techs_datas;
    std::vector<ToolTechData> tool_techs_datas;
    std::vector<VehicleTechData> vehicle_techs_datas;
    std::vector<ActiveItemData> active_items_datas;

    // Order matters: a new game owns player-tech blueprints 0 to 2 and
    // raw-material blueprint 6 (k_start_* below).
    std::vector<std::shared_ptr<const BlueprintRawMaterial>> blueprints_raw_material;
    std::vector<std::shared_ptr<const BlueprintSpaceshipTech>> blueprints_spaceship_tech;
    std::vector<std::shared_ptr<const BlueprintPlayerTech>> blueprints_player_tech;
    std::vector<std::shared_ptr<const BlueprintToolTech>> blueprints_tool_tech;
    std::vector<std::shared_ptr<const BlueprintVehicleTech>> blueprints_vehicle_tech;

    const RawMaterialData* GetRawMaterialData(RawMaterialType t) const;
    const PlayerTechData* GetPlayerTechData(PlayerTechType t) const;
    const SpaceshipTechData* GetSpacehipTechData(SpaceshipTechType t) const;
    const ToolTechData* GetToolTechData(ToolTechType t) const;
    const VehicleTechData* GetVehicleTechData(VehicleTechType t) const;
    const ActiveItemData* GetActiveItemData(ActiveItemType t) const;

    // By kind, for screens and shops: icon, unit price, tech fields.
    const item_icon* icon(item_ref ref) const;
    std::optional<std::int32_t> price(item_ref ref) const;
    std::optional<tech_props> tech(item_ref ref) const;
    std::optional<tech_props> tech(const Item& item) const;

    // The first catalogue blueprint of the class of `bp` with its target, or
    // nullptr.
    std::shared_ptr<const Blueprint> find_blueprint(const Blueprint& bp) const;
};

// Every record kind a blueprint can produce, and its product as an item type.
std::optional<item_ref> blueprint_target(const Blueprint& bp);
// A fresh record of the blueprint's product (count 0, addres -1).
std::shared_ptr<Item> make_blueprint_target(const Blueprint& bp);
// A deep copy of a blueprint of any class (ingredients copied, target dropped).
std::shared_ptr<Blueprint> clone_blueprint(const Blueprint& bp);

// Record rules of the inventories.
//
// A new record of the same kind carrying only the type field: count 0,
// addres -1, energy 0, not installed, a tool tech's ray and damage 0. Any
// other record (or none) logs "Item type not Awalable" and gives nullptr.
std::shared_ptr<Item> CreateCloneItem(const Item* item);
// Same kind and same type value; count, cell, energy and install state are
// not compared.
bool is_simular(const Item& a, const Item& b);
// The first record of `list` similar to `item`, or nullptr.
std::shared_ptr<Item> FindSimularItem(std::span<const std::shared_ptr<Item>> list, const Item& item);
// The first cell index in 0 .. max-1 that no record of `list` uses; -1 when
// every one is taken.
std::int32_t FindEmptyCell(std::span<const std::shared_ptr<Item>> list, std::int32_t max);
