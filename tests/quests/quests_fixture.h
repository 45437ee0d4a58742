/*
 * Builds the setting the quest tests run in: a task_manager wired to the save, inventories and
 * money of the items fixture, and to a fake quest world in place of a real one. A test sets the
 * fake's public fields, drives the manager, then reads the counters and vectors the fake filled.
 * The shipped quest data and the English texts load once per run and are shared as const
 * references.
 */
#pragma once
// A live save with inventories (the items fixture), the shipped texts and
// quest data, and a quest world whose answers each test sets.

#include <map>

#include "items/items_fixture.h"
#include "platform/data_folder.h"
#include "quests/quest_data.h"
#include "quests/task_manager.h"
#include "texts/text_tables.h"

// The load runs on the first call only, but the check runs on each call, so every test that uses
// broken data fails, not just the first.
inline const quest_data& shipped_quests() {
    static const quest_load_result loaded = load_quest_data(shipped_quest_folder(), shipped_catalogue());
    EXPECT_TRUE(loaded.ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
    return loaded.data;
}

inline const localizator& english_texts() {
    static const localizator_start s =
        start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    return *s.texts;
}

// An unset optional answers that nothing was found, so a test sets just the answers it needs.
struct fake_quest_world final : quest_world {
    std::optional<quest_object> station, planet_object;
    std::optional<std::string> ship_station, player_place;
    std::map<NPCType, quest_object> npcs;
    bool has_material = true;
    std::optional<quest_route> any_system, npc_route, mat_route;
    int npc_searches = 0, trackers = 0, clears = 0;
    std::vector<MusicType> music;

    std::optional<quest_object> system_station() override { return station; }
    std::optional<std::string> ship_station_id() override { return ship_station; }
    std::optional<quest_object> find_planet_object(PlanetObjectType) override { return planet_object; }
    std::optional<std::string> player_place_id() override { return player_place; }
    std::optional<quest_object> nearest_npc(NPCType t) override {
        const auto it = npcs.find(t);
        return it == npcs.end() ? std::nullopt : std::optional(it->second);
    }
    bool system_has_material(RawMaterialType) override { return has_material; }
    std::optional<quest_route> FindAnySystem() override { return any_system; }
    // Counts the search itself, whether or not a route is set.
    std::optional<quest_route> FindNPCInSpace(NPCType) override {
        ++npc_searches;
        return npc_route;
    }
    std::optional<quest_route> FindRawMatInSpace(RawMaterialType) override { return mat_route; }
    void CreateTaskTracker(const platform::weak<platform::object>&) override { ++trackers; }
    void ClearMissionTracker() override { ++clears; }
    void PlayMisic(MusicType t) override { music.push_back(t); }
    void AddBaseBlockBlueprint(BaseBlockType t) override { base_blocks.push_back(t); }
    void AddSpaceshipBlockBlueprint(ShipBlockType) override {}
    std::vector<BaseBlockType> base_blocks;
};

struct quests_world : items_world {
    fake_quest_world world;
    // Declared after world, since members are built in this order and the manager's constructor
    // takes world.
    task_manager tasks;

    explicit quests_world(const localizator* texts = nullptr)
        : items_world(texts), tasks(save, inv, money, world, texts) {
        tasks.Init();
    }
};

inline ActionConteiner step(ActionType t) {
    ActionConteiner c;
    c.action_type = t;
    return c;
}
