/*
 * Holds the task part of the save graph as plain data. A SavedTask owns its steps through base
 * pointers, and code that walks them calls kind() to learn the concrete record before reading its
 * extra fields. Rewards are one flat record instead of a family, so they need no such dispatch.
 */
#pragma once
// Active tasks of the save graph: SavedTask with its polymorphic task actions
// and its rewards. Field order is the file's member order.

#include <cstdint>
#include <memory>
#include <vector>

#include "save/save_items.h"

// The virtual destructor makes this a polymorphic base. Copying through a TaskAction value keeps
// the base fields and loses the derived ones, so a true copy has to be made as the type that
// kind() reports.
struct TaskAction {
    TaskAction() = default;
    TaskAction(const TaskAction&) = default;
    TaskAction& operator=(const TaskAction&) = default;
    virtual ~TaskAction() = default;
    // Each derived record overrides this with its own tag. One that forgot to would report
    // TaskAction, and its extra fields would go unnoticed by code that dispatches on the tag.
    virtual save_kind kind() const { return save_kind::TaskAction; }

    // Separate from kind() and not set by the derived types: a fresh GoThereAction still holds
    // create_item here until its builder assigns the right value.
    ActionType action_type = ActionType::create_item;
    bool is_ready = false;
    std::int32_t count = 0;
    bool need_track = false;  // reserved
};

struct GoThereAction : TaskAction {
    save_kind kind() const override { return save_kind::GoThereAction; }
    nullable_string place_id;
    GoThereActionType place_type = GoThereActionType::planet;
    PlanetObjectType planet_object = PlanetObjectType::bulding;
    std::vector<nullable_string> space_path;  // star systems to cross
};

struct CollectRawMaterial : TaskAction {
    save_kind kind() const override { return save_kind::CollectRawMaterial; }
    RawMaterialType material_type = RawMaterialType::beryllium;
};

struct CreatePlayerTech : TaskAction {
    save_kind kind() const override { return save_kind::CreatePlayerTech; }
    PlayerTechType tech_type = PlayerTechType::none;
};

// The default is a real tech, unlike the none in CreatePlayerTech, so a tech_type left unset
// cannot be told from a deliberate blaster.
struct CreateShipTech : TaskAction {
    save_kind kind() const override { return save_kind::CreateShipTech; }
    SpaceshipTechType tech_type = SpaceshipTechType::blaster;
};

struct CreateToolTech : TaskAction {
    save_kind kind() const override { return save_kind::CreateToolTech; }
    ToolTechType tech_type = ToolTechType::crafter;
};

struct CreateVehicleTech : TaskAction {
    save_kind kind() const override { return save_kind::CreateVehicleTech; }
    VehicleTechType tech_type = VehicleTechType::scaner;
};

struct TalkWithNPC : TaskAction {
    save_kind kind() const override { return save_kind::TalkWithNPC; }
    nullable_string npc_id;  // reserved
    NPCType npc_type = NPCType::enginer;
    nullable_string dialog_name;
};

struct CreateItem : TaskAction {
    save_kind kind() const override { return save_kind::CreateItem; }
    RawMaterialType item_type = RawMaterialType::beryllium;
};

// Has the same fields as CreateShipTech; kind() tells the two apart, as it does for the player,
// tool and vehicle pairs.
struct FullFuelShipTech : TaskAction {
    save_kind kind() const override { return save_kind::FullFuelShipTech; }
    SpaceshipTechType tech_type = SpaceshipTechType::blaster;
};

struct FullFuelPlayerTech : TaskAction {
    save_kind kind() const override { return save_kind::FullFuelPlayerTech; }
    PlayerTechType tech_type = PlayerTechType::none;
};

struct FullFuelToolTech : TaskAction {
    save_kind kind() const override { return save_kind::FullFuelToolTech; }
    ToolTechType tech_type = ToolTechType::crafter;
};

struct FullFuelVehicleTech : TaskAction {
    save_kind kind() const override { return save_kind::FullFuelVehicleTech; }
    VehicleTechType tech_type = VehicleTechType::scaner;
};

// build_new_base, expand_base, infinity_space: the action type says it all.
struct CustomAction : TaskAction {
    save_kind kind() const override { return save_kind::CustomAction; }
};

// Created empty and never filled by any task; kept so files round-trip.
struct TaskReward {
    // Every payload field exists whatever reward_type says, and those not assigned keep their
    // defaults, so a value such as blaster in ship_tech does not by itself mean a ship tech is
    // granted.
    TaskRewardType reward_type = TaskRewardType::money;
    std::int32_t count = 1;
    RawMaterialType raw_mat = RawMaterialType::beryllium;
    ShipBlockType ship_block = ShipBlockType::antenna_1;
    BaseBlockType base_block = BaseBlockType::metal_floor_1;
    PlayerTechType player_tech = PlayerTechType::none;
    SpaceshipTechType ship_tech = SpaceshipTechType::blaster;
    ToolTechType tool_tech = ToolTechType::crafter;
    VehicleTechType vehicle_tech = VehicleTechType::scaner;
};

// GameSave.cur_task refers to a task by its index in current_tasks, so removing or reordering
// tasks there means adjusting that index too.
struct SavedTask {
    StoryTaskType task_type = StoryTaskType::none;
    std::vector<std::shared_ptr<TaskAction>> actions;  // steps in order
    std::vector<std::shared_ptr<TaskReward>> rewards;
};
