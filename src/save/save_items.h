#pragma once
// The item and blueprint families of the save graph. Records are plain data
// owned through std::shared_ptr because the graph shares them (an item or a
// blueprint may be reachable along several paths, and a load must restore
// that sharing). Field order is the file's member order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "save/save_enums.h"

// A string field of a record: none is distinct from the empty string.
using nullable_string = std::optional<std::string>;

// Concrete record kinds of the polymorphic families, for dispatch without RTTI.
enum class save_kind : std::uint8_t {
    Item,
    Raw_material,
    ActiveItem,
    Tech,
    PlayerTech,
    SpaceshipTech,
    ToolTech,
    VehicleTech,
    Blueprint,
    BlueprintRawMaterial,
    BlueprintSpaceshipTech,
    BlueprintPlayerTech,
    BlueprintToolTech,
    BlueprintVehicleTech,
    TaskAction,
    GoThereAction,
    CollectRawMaterial,
    CreatePlayerTech,
    CreateShipTech,
    CreateToolTech,
    CreateVehicleTech,
    TalkWithNPC,
    CreateItem,
    FullFuelShipTech,
    FullFuelPlayerTech,
    FullFuelToolTech,
    FullFuelVehicleTech,
    CustomAction,
};

// --- items ------------------------------------------------------------------

struct Item {
    Item() = default;
    Item(const Item&) = default;
    Item& operator=(const Item&) = default;
    virtual ~Item() = default;
    virtual save_kind kind() const { return save_kind::Item; }

    std::int32_t count = 0;
    // Cell index within the list that holds the record; -1 = not placed yet.
    std::int32_t addres = -1;
};

struct Raw_material : Item {
    save_kind kind() const override { return save_kind::Raw_material; }
    RawMaterialType raw_material_type = RawMaterialType::iron;
};

struct ActiveItem : Item {
    save_kind kind() const override { return save_kind::ActiveItem; }
    ActiveItemType active_item_type = ActiveItemType::map;
};

struct Tech : Item {
    save_kind kind() const override { return save_kind::Tech; }
    bool instaled = false;
    float energy = 0.0f;  // percent, 0 to 100
};

struct PlayerTech : Tech {
    save_kind kind() const override { return save_kind::PlayerTech; }
    PlayerTechType tech_type = PlayerTechType::none;
};

struct SpaceshipTech : Tech {
    save_kind kind() const override { return save_kind::SpaceshipTech; }
    SpaceshipTechType tech_type = SpaceshipTechType::blaster;
};

struct ToolTech : Tech {
    save_kind kind() const override { return save_kind::ToolTech; }
    ToolTechType tech_type = ToolTechType::crafter;
    float shoot_lengh = 0.0f;
    std::int32_t damage = 0;
};

struct VehicleTech : Tech {
    save_kind kind() const override { return save_kind::VehicleTech; }
    VehicleTechType tech_type = VehicleTechType::scaner;
};

// --- blueprints ---------------------------------------------------------------

struct Ingredient {
    RawMaterialType material = RawMaterialType::beryllium;
    std::int32_t count = 1;
};

struct Blueprint {
    Blueprint() = default;
    Blueprint(const Blueprint&) = default;
    Blueprint& operator=(const Blueprint&) = default;
    virtual ~Blueprint() = default;
    virtual save_kind kind() const { return save_kind::Blueprint; }

    std::int32_t cost = 5;
    // Scratch record rebuilt whenever the crafting list opens; meaningless after a load.
    std::shared_ptr<Item> target;
    // An array in the file, not a list.
    std::vector<std::shared_ptr<Ingredient>> ingredients;
};

struct BlueprintRawMaterial : Blueprint {
    save_kind kind() const override { return save_kind::BlueprintRawMaterial; }
    RawMaterialType target_item = RawMaterialType::beryllium;
};

struct BlueprintSpaceshipTech : Blueprint {
    save_kind kind() const override { return save_kind::BlueprintSpaceshipTech; }
    SpaceshipTechType target_tech = SpaceshipTechType::blaster;
};

struct BlueprintPlayerTech : Blueprint {
    save_kind kind() const override { return save_kind::BlueprintPlayerTech; }
    PlayerTechType target_tech = PlayerTechType::none;
};

struct BlueprintToolTech : Blueprint {
    save_kind kind() const override { return save_kind::BlueprintToolTech; }
    ToolTechType target_tech = ToolTechType::crafter;
};

struct BlueprintVehicleTech : Blueprint {
    save_kind kind() const override { return save_kind::BlueprintVehicleTech; }
    VehicleTechType target_tech = VehicleTechType::scaner;
};
