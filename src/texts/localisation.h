#pragma once
// One language's text tables. Plain read-only data, made by the table loader
// (or by tests); each record carries its key and its texts. Tables are small
// arrays scanned in order, so an earlier record wins over a later one with
// the same key.

#include <string>
#include <vector>

#include "texts/text_keys.h"

struct TaskText {
    StoryTaskType task_type{};
    std::string task_name;
    std::string text;
};

struct TaskActionText {
    ActionType action{};
    std::string action_name;
    std::string text;
};

struct RawMaterialTexts {
    RawMaterialType raw_mat_type{};
    std::string item_name;
    std::string item_description;
};

struct ActiveItemsTexts {
    ActiveItemType act_item_type{};
    std::string item_name;
    std::string item_description;
};

struct SpaceshipTechTexts {
    SpaceshipTechType tech_type{};
    std::string item_name;
    std::string item_description;
};

struct PlayerTechTexts {
    PlayerTechType tech_type{};
    std::string item_name;
    std::string item_description;
};

struct VehicleTechTexts {
    VehicleTechType tech_type{};
    std::string item_name;
    std::string item_description;
};

struct ToolTechTexts {
    ToolTechType tech_type{};
    std::string item_name;
    std::string item_description;
};

struct BaseBlockBlueprintText {
    BaseBlockType block_type{};
    std::string name;
    std::string description;
};

struct SpaceshipPartText {
    ShipBlockType type{};
    std::string block_name;
    std::string description;
};

struct Alerts {
    AlertType alert_type{};
    std::string text;
};

struct PlaceInfoTexts {
    PlaceInfoType place_type{};
    std::string text;
};

struct AtmosphereNames {
    AtmosphereType atm_type{};
    std::string name;
};

struct GoThereActionText {
    GoThereActionType action_type{};
    std::string text;
    std::string description;
};

struct CustomTaskText {
    CustomTaskType task_type{};
    std::string task_name;
    std::string description;
};

struct NPCTypeText {
    NPCType nps_type{};
    std::string npc_name;
};

// One line of dialogue: `code` is the line's id inside the dialogue graph.
struct DialogTest {
    std::string code;
    std::string text;
};

// The lines of one NPC type; several groups may share a type.
struct DialogTexts {
    NPCType npc{};
    std::vector<DialogTest> dialog;
};

struct PlanetObjectName {
    PlanetObjectType obj_type{};
    std::string name;
};

struct ResourceObjectName {
    ResourseObjectType obj_type{};
    std::string name;
};

// `clip`: the clip's file, relative to the folder of shipped sounds
// ("voice/en/toxic_warning.wav"). The sound manager stays silent when the
// file is missing.
struct VoiceLocal {
    VoiceType voice_type{};
    std::string clip;
};

struct Localisation {
    std::string lang;  // lower-case language code: "en", "ru"
    // Static labels by position (WorldLabel); an empty entry has no word in
    // this language.
    std::vector<std::string> worlds;
    std::vector<TaskText> tasks_texts;
    std::vector<TaskActionText> task_actions_texts;
    std::vector<RawMaterialTexts> raw_mats_texts;
    std::vector<ActiveItemsTexts> active_items_texts;
    std::vector<SpaceshipTechTexts> spaceship_techs_texts;
    std::vector<PlayerTechTexts> player_techs_texts;
    std::vector<VehicleTechTexts> vehicle_techs_texts;
    std::vector<ToolTechTexts> tool_techs_texts;
    std::vector<BaseBlockBlueprintText> base_blocks_texts;
    std::vector<SpaceshipPartText> ship_blocks_texts;
    std::vector<Alerts> alets;
    std::vector<PlaceInfoTexts> place_info_texts;
    std::vector<AtmosphereNames> atmosphere_names;
    std::vector<GoThereActionText> go_here_actions_text;
    std::vector<CustomTaskText> custom_task_texts;
    std::vector<NPCTypeText> npc_texts;
    std::vector<DialogTexts> dialogs;
    std::vector<PlanetObjectName> planet_objects_names;
    std::vector<ResourceObjectName> resource_object_names;
    std::vector<VoiceLocal> voice_clips;
};
