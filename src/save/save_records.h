#pragma once
// Every persistent record of a game: the root GameSave and what it reaches.
// The live graph is owned by the game controller; subsystems change their part
// of it in place. Field order is the file's member order (and the JSON dump's).
// Records referenced from several places are shared through std::shared_ptr;
// a save and a load keep that sharing (the current ship's inventory is one
// object in GameSave.inventorys and in its SpaceshipData).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "save/save_enums.h"
#include "save/save_items.h"
#include "save/save_tasks.h"

// A pose: position, rotation quaternion (x, y, z, w), scale.
struct TRS {
    TRS() = default;
    // Rotation and scale stay 0: only the position is meaningful.
    explicit TRS(const platform::vec3& position);
    TRS(const platform::vec3& position, const platform::quat& rotation, const platform::vec3& scale);

    platform::vec3 GetPos() const { return {xp, yp, zp}; }
    platform::quat GetRot() const { return platform::quat(wa, xa, ya, za); }
    platform::vec3 GetScale() const { return {xs, ys, zs}; }
    void SetRoot(const platform::quat& rotation);

    float xp = 0, yp = 0, zp = 0;
    float xa = 0, ya = 0, za = 0, wa = 0;
    float xs = 0, ys = 0, zs = 0;
};

struct MyColor {
    MyColor() = default;
    explicit MyColor(const platform::vec4& color) : r(color.r), g(color.g), b(color.b), a(color.a) {}
    platform::vec4 GetColor() const { return {r, g, b, a}; }

    float r = 0, g = 0, b = 0, a = 0;
};

struct InventoryData {
    nullable_string name;  // reserved
    InventoryType inventory_type = InventoryType::player;
    std::int32_t max_techs_cells = 10;
    std::int32_t max_inventory_cells = 10;         // 0 hides the item grid
    std::vector<std::shared_ptr<Item>> techs;      // installed, in order of arrival
    std::vector<std::shared_ptr<Item>> inventory;  // in order of arrival
};

struct SpaceshipBlock {
    ShipBlockType block_type = ShipBlockType::antenna_1;
    std::shared_ptr<TRS> trs;  // local pose relative to the ship
    std::shared_ptr<MyColor> color;
};

// Tag for records built by the save reader, which fills every field itself.
struct empty_record_t {
    explicit empty_record_t() = default;
};
inline constexpr empty_record_t empty_record{};

class SpaceshipData {
public:
    // A new design: a ship inventory with the default techs, no blocks.
    SpaceshipData();
    explicit SpaceshipData(empty_record_t) {}

    const std::shared_ptr<InventoryData>& GetInventory() const { return ship_inventory; }
    // Fills the inventory's techs with blaster, jet_engine and fast_move_engine.
    void CreateDefaultInventory();

    nullable_string ship_name;

private:
    friend struct save_record_access;
    std::shared_ptr<InventoryData> ship_inventory;

public:
    std::vector<std::shared_ptr<SpaceshipBlock>> blocks;
};

struct BaseInfo {
    nullable_string name;
    nullable_string user_id;  // owner
    nullable_string base_id;
    std::int32_t system_seed = 0;
    std::int32_t planet = 0;        // seed of the planet it stands on
    std::shared_ptr<TRS> base_pos;  // local pose under the planet's "bases" child
};

struct BaseBlock {
    BaseBlockType block_type = BaseBlockType::metal_floor_1;
    std::shared_ptr<TRS> trs;  // local pose under the base's "blocks" child
};

struct BaseData {
    std::shared_ptr<BaseInfo> base_info;
    std::vector<std::shared_ptr<BaseBlock>> blocks;  // placement order
};

struct MessageData {
    nullable_string user_id;  // author
    nullable_string id;
    nullable_string message;   // at most 250 characters
    std::shared_ptr<TRS> pos;  // local pose under the planet's "messages" child
    std::int32_t system_seed = 0;
    std::int32_t planet = 0;
};

struct PlayerOutData {
    bool in_station = false;  // reserved
    std::shared_ptr<TRS> position;
};

struct CurSpaceshipState {
    std::int32_t cur_ship = 0;  // index in GameSave.spaceships; -1 when not listed
    ShipState state = ShipState::fly;
    std::shared_ptr<TRS> position;
    std::int32_t cur_weapon = 0;
    // Star-system root in the floating-origin frame; only the position is meaningful.
    std::shared_ptr<TRS> coordinates_pos;
};

struct GameSave {
    GameSave();
    explicit GameSave(empty_record_t) {}

    bool first_start = false;  // reserved
    std::int32_t money = 1000;
    std::int32_t datas = 10;
    float player_health = 100.0f;
    nullable_string user_id;
    std::shared_ptr<PlayerOutData> player_data;  // none while the player sits in the ship
    std::shared_ptr<CurSpaceshipState> spaceship_state;
    std::int32_t cur_system_seed = 0;
    std::vector<std::shared_ptr<BaseData>> bases;
    std::vector<BaseBlockType> awalable_base_blocks;
    std::int32_t cur_tool_index = 0;  // reserved
    std::vector<std::shared_ptr<InventoryData>> inventorys;
    std::vector<std::shared_ptr<SpaceshipData>> spaceships;
    std::vector<ShipBlockType> awalable_ships_blocks;
    std::vector<std::shared_ptr<BlueprintRawMaterial>> blueprints_raw_materials;
    std::vector<std::shared_ptr<BlueprintSpaceshipTech>> blueprints_spaceship_tech;
    std::vector<std::shared_ptr<BlueprintPlayerTech>> blueprints_player_tech;
    std::vector<std::shared_ptr<BlueprintToolTech>> blueprints_tool_tech;
    std::vector<std::shared_ptr<BlueprintVehicleTech>> blueprints_vehicle_tech;
    std::vector<std::shared_ptr<SavedTask>> current_tasks;
    std::vector<StoryTaskType> ready_tasks;
    std::int32_t cur_task = 0;  // index in current_tasks; -1 = none
    std::vector<std::int32_t> scaned_planets;
    std::vector<nullable_string> talked_npcs;
    std::vector<std::shared_ptr<MessageData>> my_messages;
};
