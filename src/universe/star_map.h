#pragma once
// The galaxy model behind the star map: a square grid of chunks, each with
// the same number of systems, built from one map seed, plus the searches
// over it. Scene-free; the space_map component mirrors it in the scene.
//
// Binding order: GenMap draws from the shared generator in a fixed order and
// every search that generates planet records reseeds it. The chunk order is
// state: SortChunks leaves its result for the next search to start from,
// which decides ties between equally distant chunks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "universe/path_finder.h"
#include "universe/system_data.h"
#include "universe/universe_records.h"

struct star_system {
    SpaceSystemInfo info;
    platform::vec3 position{0.0f};  // on the map, y = 0
    int chunk = 0;                  // index in creation order
    std::string id;                 // GenerateID(info.seed)
};

struct star_chunk {
    std::string name;  // "Chunk_<index>"
    platform::vec3 position{0.0f};
    std::vector<int> systems;  // indices into star_map::systems(), creation order
};

struct FindPlanetResylt {
    int system = -1;  // index into star_map::systems()
    std::int32_t planet_seed = 0;
};

// A character found in a station template.
struct found_npc {
    int station = -1;  // station template index
    int dialog = -1;   // the character's place among that station's dialogs
    NPCType npc_type = NPCType::enginer;
};

struct TargetFindResylt {
    int system = -1;
    std::optional<found_npc> npc;
    // Route from the start to the target; none when hops shorter than the
    // warp distance cannot reach it. Callers treat that as no target.
    std::optional<std::vector<std::string>> path = std::vector<std::string>{};
    bool reachable() const { return system >= 0 && path.has_value(); }
};

// Every enabled criterion of `data` holds for `planet` (size is not compared).
bool CheckFindPlanet(const PlanetData& planet, const PlanetFindData& data);

class star_map {
public:
    // `data` must outlive the map.
    explicit star_map(const gen_planets_data& data) : m_data(&data) {}

    // Builds the whole map (the only draws between seeding and the end).
    // Non-positive counts give an empty map instead of dividing by zero.
    void GenMap(const star_map_settings& settings);

    const star_map_settings& settings() const { return m_settings; }
    const gen_planets_data& generator_data() const { return *m_data; }
    std::span<const star_system> systems() const { return m_systems; }
    std::span<const star_chunk> chunks() const { return m_chunks; }
    // Chunk indices in the order the last SortChunks left (creation order at first).
    std::span<const int> chunk_order() const { return m_chunk_order; }
    int systems_per_chunk() const { return m_per_chunk; }
    // Pan limit of the map camera: 2 * chunck_size * chunk_side_count.
    float pan_limit() const;

    // Index of the first system with the seed or identifier, or -1. No draws.
    int IndexOfSeed(std::int32_t seed) const;
    int IndexOfId(std::string_view id) const;

    // The system with `seed` and one of its planets' seeds, drawn after its
    // records; none when no system has the seed.
    std::optional<FindPlanetResylt> GetSpaceSystemBySeed(std::int32_t seed);

    // Task searches from the current system (cur_seed) with the ship's warp
    // distance. None when the current seed is not on the map or nothing is found.
    std::optional<TargetFindResylt> FindAnySystem(std::int32_t cur_seed, float varp_dist);
    std::optional<TargetFindResylt> FindRawMatInSpace(std::int32_t cur_seed, RawMaterialType t,
                                                      float varp_dist);
    std::optional<TargetFindResylt> FindNPCInSpace(std::int32_t cur_seed, NPCType t, float varp_dist);

    // New-game search. `clock_seed` reseeds the shared generator first (the
    // component passes the clock's low 32 bits); one index is drawn per chunk
    // whatever find_order says.
    std::optional<FindPlanetResylt> FindPlanetAtStart(const PlanetFindData& data, std::int32_t clock_seed);

    // Bubble sorts by distance from the reference, stable on ties.
    void SortChunks(const platform::vec3& cur_chunk);
    void SortSystemsByDist(std::vector<int>& ss, int cur) const;

    // Route over `route` (system indices) between two systems.
    std::optional<std::vector<std::string>> GetPathIDs(std::span<const int> route, int start, int end,
                                                       float max) const;

    // Points of a task route line: one per identifier, at its system's
    // position, or at the origin for an identifier no system carries.
    std::vector<platform::vec3> RoutePoints(std::span<const std::string> path) const;

private:
    // Sorts the chunks around the current system and returns its index, -1
    // when cur_seed is not on the map.
    int PrepareSearch(std::int32_t cur_seed);
    template <class Test>
    std::optional<TargetFindResylt> SearchChunks(int cur, float varp_dist, Test&& test);

    const gen_planets_data* m_data;
    star_map_settings m_settings;
    std::vector<star_system> m_systems;
    std::vector<star_chunk> m_chunks;
    std::vector<int> m_chunk_order;
    int m_per_chunk = 0;
};

// The system a game enters and the planet it starts on.
struct entry_choice {
    int system = -1;
    std::int32_t planet_seed = 0;  // the start planet; 0 when entering a saved system
    bool from_save = false;
};

// The saved system when the map has it. Without a save, or when the saved
// seed is on no system of the map (logged as a warning: the save is from
// another map or damaged), the start planet's system. None only when the
// start planet itself is missing, which the shipped data tests rule out.
std::optional<entry_choice> ChooseEntrySystem(star_map& map, std::optional<std::int32_t> saved_seed,
                                              std::int32_t clock_seed);
