/*
 * Ties each enumeration of the save file to its record name and value names through
 * specialisations of save_enum, with templates that check a value's range and convert between
 * value and name. The number is the link: a value cast to an index picks its entry in names, so
 * each table must keep the order of its enumerators, which the compiler does not check. The
 * general save_enum is only declared, so using these helpers on an enumeration without a
 * specialisation fails to compile.
 */
#pragma once
// Enumerations stored in the save file. Their numeric values and value names
// are part of the file format (and of the JSON dump): never reorder, rename
// or insert in the middle; append at the end only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// save_enum<E>::name is the record name the file uses for E, ::names its
// value names indexed by value.
template <class E>
struct save_enum;

// The fixed int32_t underlying type lets the enumeration hold any 32-bit number, even one with no
// enumerator, so a number can be cast first and tested with save_enum_in_range afterwards. No
// enumerator sets its own number, so they count up from 0: fly is 0 and start_fast_move is 6.
enum class ShipState : std::int32_t {
    fly,
    landing,
    stay,
    start,
    collision,
    fast_move,
    start_fast_move,
};
template <>
struct save_enum<ShipState> {
    static constexpr std::string_view name = "ShipState";
    // The length is written out, so a new enumerator needs its name and a longer length in the
    // same change. With the length left at 7, an eighth enumerator counts as out of range; with 8
    // but no added name, the last entry is an empty view. More names than the length do not
    // compile.
    static constexpr std::array<std::string_view, 7> names = {
        "fly", "landing", "stay", "start", "collision", "fast_move", "start_fast_move",
    };
};

// Zero is a real entry here, not an empty state: a value-initialised InventoryType means player.
enum class InventoryType : std::int32_t {
    player,
    ship,
    vehicle,
    tool,
};
template <>
struct save_enum<InventoryType> {
    static constexpr std::string_view name = "InventoryType";
    static constexpr std::array<std::string_view, 4> names = {
        "player",
        "ship",
        "vehicle",
        "tool",
    };
};

enum class ActiveItemType : std::int32_t {
    map,
    message,
};
template <>
struct save_enum<ActiveItemType> {
    static constexpr std::string_view name = "ActiveItemType";
    static constexpr std::array<std::string_view, 2> names = {
        "map",
        "message",
    };
};

// Here 0 is none, so a value-initialised field names no tech.
enum class PlayerTechType : std::int32_t {
    none,
    shield,
    toxic_protection,
    hot_protection,
    radiation_protection,
    cold_protection,
    magnetic_protection,
    atmosphere_protection,
    himical_module,
    radiation_module,
    moution_module,
    motion_additional,
    oxygen_addiional,
};
template <>
struct save_enum<PlayerTechType> {
    static constexpr std::string_view name = "PlayerTechType";
    // Thirteen names for values 0 to 12, spelled like the enumerators. save_enum_name hands these
    // strings to the JSON dump, so a changed spelling changes its output.
    static constexpr std::array<std::string_view, 13> names = {
        "none",
        "shield",
        "toxic_protection",
        "hot_protection",
        "radiation_protection",
        "cold_protection",
        "magnetic_protection",
        "atmosphere_protection",
        "himical_module",
        "radiation_module",
        "moution_module",
        "motion_additional",
        "oxygen_addiional",
    };
};

// planet_scaner and varp_engine also appear in StoryTaskType, but planet_scaner is 4 here and 2
// there. A number or name has meaning only together with its enumeration, so do not cast between
// the two.
enum class SpaceshipTechType : std::int32_t {
    blaster,
    jet_engine,
    fast_move_engine,
    varp_engine,
    planet_scaner,
    varp_addon,
    inventory_teleport,
};
template <>
struct save_enum<SpaceshipTechType> {
    static constexpr std::string_view name = "SpaceshipTechType";
    static constexpr std::array<std::string_view, 7> names = {
        "blaster",       "jet_engine", "fast_move_engine",   "varp_engine",
        "planet_scaner", "varp_addon", "inventory_teleport",
    };
};

enum class ToolTechType : std::int32_t {
    crafter,
    laser,
};
template <>
struct save_enum<ToolTechType> {
    static constexpr std::string_view name = "ToolTechType";
    static constexpr std::array<std::string_view, 2> names = {
        "crafter",
        "laser",
    };
};

// With a single enumerator, 0 is the one value in range.
enum class VehicleTechType : std::int32_t {
    scaner,
};
template <>
struct save_enum<VehicleTechType> {
    static constexpr std::string_view name = "VehicleTechType";
    static constexpr std::array<std::string_view, 1> names = {
        "scaner",
    };
};

enum class BaseBlockType : std::int32_t {
    metal_floor_1,
    metal_wall_1,
    metal_roof_1,
    meatal_frame,
    metal_wall_door,
    metal_loader,
    metal_wall_window,
    metal_roof_window,
    metal_balka,
};
template <>
struct save_enum<BaseBlockType> {
    static constexpr std::string_view name = "BaseBlockType";
    static constexpr std::array<std::string_view, 9> names = {
        "metal_floor_1", "metal_wall_1",      "metal_roof_1",      "meatal_frame", "metal_wall_door",
        "metal_loader",  "metal_wall_window", "metal_roof_window", "metal_balka",
    };
};

// others is 5, with build_base and ifinity_space after it, so it does not mark the end of the
// range; the highest value is 7.
enum class StoryTaskType : std::int32_t {
    none,
    go_to_space,
    planet_scaner,
    varp_engine,
    go_to_another_system,
    others,
    build_base,
    ifinity_space,
};
template <>
struct save_enum<StoryTaskType> {
    static constexpr std::string_view name = "StoryTaskType";
    static constexpr std::array<std::string_view, 8> names = {
        "none",   "go_to_space", "planet_scaner", "varp_engine", "go_to_another_system",
        "others", "build_base",  "ifinity_space",
    };
};

// The tech values are ordered differently in each group: create_ has player, ship, vehicle, tool
// (1 to 4), full_fuel_ has ship, player, tool, vehicle (8 to 11). A fixed offset cannot lead from
// one group to the other: create_player_tech plus 7 is full_fuel_ship_tech.
enum class ActionType : std::int32_t {
    create_item,
    create_player_tech,
    create_ship_tech,
    create_vehicle_tech,
    create_tool_tech,
    go_there,
    collect,
    talk,
    full_fuel_ship_tech,
    full_fuel_player_tech,
    full_fuel_tool_tech,
    full_fuel_vehicle_tech,
    activate_terminal,
    build_new_base,
    expand_base,
    infinity_space,
};
template <>
struct save_enum<ActionType> {
    static constexpr std::string_view name = "ActionType";
    static constexpr std::array<std::string_view, 16> names = {
        "create_item",
        "create_player_tech",
        "create_ship_tech",
        "create_vehicle_tech",
        "create_tool_tech",
        "go_there",
        "collect",
        "talk",
        "full_fuel_ship_tech",
        "full_fuel_player_tech",
        "full_fuel_tool_tech",
        "full_fuel_vehicle_tech",
        "activate_terminal",
        "build_new_base",
        "expand_base",
        "infinity_space",
    };
};

// The tech order here is player, ship, tool, vehicle (2 to 5), so pair these with ActionType by
// name, not by number: create_vehicle_tech is 3 while vehicle_tech_blueprint is 5.
enum class TaskRewardType : std::int32_t {
    money,
    raw_material,
    player_tech_blueprint,
    ship_tech_blueprint,
    tool_tech_blueprint,
    vehicle_tech_blueprint,
    base_block_blueprint,
    ship_block_blueprint,
};
template <>
struct save_enum<TaskRewardType> {
    static constexpr std::string_view name = "TaskRewardType";
    static constexpr std::array<std::string_view, 8> names = {
        "money",
        "raw_material",
        "player_tech_blueprint",
        "ship_tech_blueprint",
        "tool_tech_blueprint",
        "vehicle_tech_blueprint",
        "base_block_blueprint",
        "ship_block_blueprint",
    };
};

enum class GoThereActionType : std::int32_t {
    planet,
    planet_object,
    system,
    station,
    ship,
    space,
    another_system,
};
template <>
struct save_enum<GoThereActionType> {
    static constexpr std::string_view name = "GoThereActionType";
    static constexpr std::array<std::string_view, 7> names = {
        "planet", "planet_object", "system", "station", "ship", "space", "another_system",
    };
};

enum class NPCType : std::int32_t {
    enginer,
    celler,
    terminal,
    phone,
    lighthouse_terminl,
    connection_station_terminal,
    library_man,
    building_enginer,
};
template <>
struct save_enum<NPCType> {
    static constexpr std::string_view name = "NPCType";
    static constexpr std::array<std::string_view, 8> names = {
        "enginer",
        "celler",
        "terminal",
        "phone",
        "lighthouse_terminl",
        "connection_station_terminal",
        "library_man",
        "building_enginer",
    };
};

// Some entries resemble NPCType ones, but the numbers do not line up: connection_station is 6 here
// and connection_station_terminal is 5 there.
enum class PlanetObjectType : std::int32_t {
    bulding,
    lab,
    house,
    obelisk,
    library,
    lighthouse,
    connection_station,
    empty_plane,
};
template <>
struct save_enum<PlanetObjectType> {
    static constexpr std::string_view name = "PlanetObjectType";
    static constexpr std::array<std::string_view, 8> names = {
        "bulding", "lab", "house", "obelisk", "library", "lighthouse", "connection_station", "empty_plane",
    };
};

enum class RawMaterialType : std::int32_t {
    beryllium,
    carbon,
    oxygen,
    sodium,
    aluminum,
    copper,
    iron,
    silicate,
    hydrogen,
    krypton,
    neodymium,
    quartz,
    indium,
    bismuth,
    silver,
    gold,
    platinum,
    uranus,
    plutonium,
    steel,
    steel_parts,
    glass,
    magnet,
    wiring,
    motor,
    lenses,
    signal_amplifier,
    microchip,
    processor,
    gearbox,
    black_matter,
    superconductor,
    antimatter,
    nuclear_battery,
    warp_fuel,
    jet_fuel,
    salt,
    chlorine,
    phosphorus,
};
template <>
struct save_enum<RawMaterialType> {
    static constexpr std::string_view name = "RawMaterialType";
    // The 39 names cover values 0 to 38, from beryllium to phosphorus; a fortieth material would
    // take 39 and need a length of 40.
    static constexpr std::array<std::string_view, 39> names = {
        "beryllium",
        "carbon",
        "oxygen",
        "sodium",
        "aluminum",
        "copper",
        "iron",
        "silicate",
        "hydrogen",
        "krypton",
        "neodymium",
        "quartz",
        "indium",
        "bismuth",
        "silver",
        "gold",
        "platinum",
        "uranus",
        "plutonium",
        "steel",
        "steel_parts",
        "glass",
        "magnet",
        "wiring",
        "motor",
        "lenses",
        "signal_amplifier",
        "microchip",
        "processor",
        "gearbox",
        "black_matter",
        "superconductor",
        "antimatter",
        "nuclear_battery",
        "warp_fuel",
        "jet_fuel",
        "salt",
        "chlorine",
        "phosphorus",
    };
};

// Each family is one unbroken run for now: antenna 0 to 3, body 4 to 11, cabin 12 to 17, tracer 18
// to 25, turbine 26 to 31, wing_big 32 to 40, wing_small 41 to 44. Since additions go at the end,
// an antenna_5 would be 45, outside its run, so testing for a family by number range would then
// miss it.
enum class ShipBlockType : std::int32_t {
    antenna_1,
    antenna_2,
    antenna_3,
    antenna_4,
    body_1,
    body_2,
    body_3,
    body_4,
    body_5,
    body_6,
    body_7,
    body_8,
    cabin_1,
    cabin_2,
    cabin_3,
    cabin_4,
    cabin_5,
    cabin_6,
    tracer_1,
    tracer_2,
    tracer_3,
    tracer_4,
    tracer_5,
    tracer_6,
    tracer_7,
    tracer_8,
    turbine_1,
    turbine_2,
    turbine_3,
    turbine_4,
    turbine_5,
    turbine_6,
    wing_big_1,
    wing_big_2,
    wing_big_3,
    wing_big_4,
    wing_big_5,
    wing_big_6,
    wing_big_7,
    wing_big_8,
    wing_big_9,
    wing_small_1,
    wing_small_2,
    wing_small_3,
    wing_small_4,
};
template <>
struct save_enum<ShipBlockType> {
    static constexpr std::string_view name = "ShipBlockType";
    static constexpr std::array<std::string_view, 45> names = {
        "antenna_1",    "antenna_2",    "antenna_3",    "antenna_4",  "body_1",     "body_2",
        "body_3",       "body_4",       "body_5",       "body_6",     "body_7",     "body_8",
        "cabin_1",      "cabin_2",      "cabin_3",      "cabin_4",    "cabin_5",    "cabin_6",
        "tracer_1",     "tracer_2",     "tracer_3",     "tracer_4",   "tracer_5",   "tracer_6",
        "tracer_7",     "tracer_8",     "turbine_1",    "turbine_2",  "turbine_3",  "turbine_4",
        "turbine_5",    "turbine_6",    "wing_big_1",   "wing_big_2", "wing_big_3", "wing_big_4",
        "wing_big_5",   "wing_big_6",   "wing_big_7",   "wing_big_8", "wing_big_9", "wing_small_1",
        "wing_small_2", "wing_small_3", "wing_small_4",
    };
};

// The entries expand with nothing between them, so the X passed in must bring its own semicolon or
// comma. An enumeration left off this list still compiles, but code generated from the list skips
// it.
#define VELMORA_SAVE_ENUMS(X) \
    X(ShipState)              \
    X(InventoryType)          \
    X(ActiveItemType)         \
    X(PlayerTechType)         \
    X(SpaceshipTechType)      \
    X(ToolTechType)           \
    X(VehicleTechType)        \
    X(BaseBlockType)          \
    X(StoryTaskType)          \
    X(ActionType)             \
    X(TaskRewardType)         \
    X(GoThereActionType)      \
    X(NPCType)                \
    X(PlanetObjectType)       \
    X(RawMaterialType)        \
    X(ShipBlockType)

// Every enumeration of the file, for code that must handle each one.
// (X-macro: X(EnumType) per line.)

template <class E>
constexpr bool save_enum_in_range(E value) {
    // ShipState has 7 names, so 6 passes while 7 and -1 fail. The sign is tested first, so the
    // cast to size_t sees only non-negative numbers.
    const auto v = static_cast<std::int32_t>(value);
    return v >= 0 && static_cast<std::size_t>(v) < save_enum<E>::names.size();
}

// Value name, or an empty view for a value outside the enumeration.
template <class E>
constexpr std::string_view save_enum_name(E value) {
    // The range test guards the index, because operator[] on the array does not have to check it.
    // The dump shows an out-of-range value as an empty JSON string.
    return save_enum_in_range(value) ? save_enum<E>::names[static_cast<std::size_t>(value)]
                                     : std::string_view{};
}

// Scans the names in order with an exact, case-sensitive comparison, and the index of the match is
// the value: "stay" is found at 2 and gives ShipState::stay. An unknown name gives nullopt rather
// than a default, since 0 is a valid value in each enumeration here. No table holds an empty name,
// so the empty view save_enum_name returns for a bad value does not turn back into a valid one.
template <class E>
constexpr std::optional<E> save_enum_from_name(std::string_view name) {
    for (std::size_t i = 0; i < save_enum<E>::names.size(); ++i) {
        if (save_enum<E>::names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}
