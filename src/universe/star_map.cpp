#include "universe/star_map.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/random.h"
#include "universe/name_generator.h"
#include "universe/obj_id.h"
#include "universe/planet_records.h"

namespace {

template <class T, class Dist>
void bubble_by_distance(std::vector<T>& items, Dist&& dist) {
    const size_t n = items.size();
    for (size_t p = 0; p < n; ++p) {
        for (size_t k = 0; k + 1 < n - p; ++k) {
            if (dist(items[k]) > dist(items[k + 1])) std::swap(items[k], items[k + 1]);
        }
    }
}

}  // namespace

bool CheckFindPlanet(const PlanetData& planet, const PlanetFindData& data) {
    if (data.need_seed && planet.seed != data.seed) return false;
    if (data.need_atmoshere && planet.atmosphere_type != data.atmosphere) return false;
    if (data.need_name && planet.planet_name != data.find_name) return false;
    if (data.need_raw_material && std::find(planet.minerals.begin(), planet.minerals.end(),
                                            data.raw_material) == planet.minerals.end()) {
        return false;
    }
    if (data.need_water && planet.has_water != data.has_water) return false;
    if (data.need_planet_object &&
        std::find(planet.planet_objects_types.begin(), planet.planet_objects_types.end(),
                  data.planet_object) == planet.planet_objects_types.end()) {
        return false;
    }
    return true;
}

void star_map::GenMap(const star_map_settings& settings) {
    m_settings = settings;
    m_systems.clear();
    m_chunks.clear();
    m_chunk_order.clear();
    platform::xorshift_random& rnd = platform::global_random();
    rnd.set_seed(settings.space_map_seed);

    const int side = std::max(settings.chunk_side_count, 0);
    const int chunk_count = side * side;
    m_per_chunk = chunk_count > 0 ? std::max(settings.systems_count, 0) / chunk_count : 0;
    const float cs = settings.chunck_size;
    const int stations = static_cast<int>(m_data->station_templates.size());
    m_chunks.reserve(static_cast<size_t>(chunk_count));
    m_systems.reserve(static_cast<size_t>(chunk_count) * static_cast<size_t>(m_per_chunk));

    int i = 0;
    for (int a = 0; a < side; ++a) {
        for (int j = 0; j < side; ++j) {
            star_chunk chunk;
            chunk.name = platform::cat("Chunk_", i);
            chunk.position = {2.0f * cs * static_cast<float>(a), 0.0f, 2.0f * cs * static_cast<float>(j)};
            for (int s = 0; s < m_per_chunk; ++s) {
                const platform::vec2 p = rnd.inside_unit_circle();
                star_system sys;
                sys.chunk = i;
                sys.position = {chunk.position.x + p.x * cs, 0.0f, chunk.position.z + p.y * cs};
                sys.info.name = name_generator::GenSystemName(0);
                sys.info.planets_count = rnd.range(3, 7);
                sys.info.seed = rnd.range(1000, 99999999);
                // The map's own draw stays in the sequence so later systems keep
                // their values, but the index is the one the seed gives: the
                // entry and every search then agree on the station.
                rnd.range(0, stations);
                sys.info.space_station_index = StationIndexForSeed(sys.info.seed, *m_data);
                sys.id = GenerateID(sys.info.seed);
                chunk.systems.push_back(static_cast<int>(m_systems.size()));
                m_systems.push_back(std::move(sys));
            }
            m_chunks.push_back(std::move(chunk));
            m_chunk_order.push_back(i);
            ++i;
        }
    }
}

float star_map::pan_limit() const {
    return 2.0f * m_settings.chunck_size * static_cast<float>(std::max(m_settings.chunk_side_count, 0));
}

int star_map::IndexOfSeed(std::int32_t seed) const {
    for (size_t i = 0; i < m_systems.size(); ++i) {
        if (m_systems[i].info.seed == seed) return static_cast<int>(i);
    }
    return -1;
}

int star_map::IndexOfId(std::string_view id) const {
    for (size_t i = 0; i < m_systems.size(); ++i) {
        if (m_systems[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

std::optional<FindPlanetResylt> star_map::GetSpaceSystemBySeed(std::int32_t seed) {
    const int index = IndexOfSeed(seed);
    if (index < 0) return std::nullopt;
    star_system& sys = m_systems[static_cast<size_t>(index)];
    const std::vector<PlanetData> planets = GenSystemPlanetsData(sys.info, *m_data);
    const int pick = platform::global_random().range(0, static_cast<int>(planets.size()));
    FindPlanetResylt out;
    out.system = index;
    out.planet_seed = planets.empty() ? 0 : planets[static_cast<size_t>(pick)].seed;
    return out;
}

void star_map::SortChunks(const platform::vec3& cur_chunk) {
    bubble_by_distance(m_chunk_order, [&](int c) {
        return glm::distance(m_chunks[static_cast<size_t>(c)].position, cur_chunk);
    });
}

void star_map::SortSystemsByDist(std::vector<int>& ss, int cur) const {
    const platform::vec3 from = m_systems[static_cast<size_t>(cur)].position;
    bubble_by_distance(
        ss, [&](int s) { return glm::distance(m_systems[static_cast<size_t>(s)].position, from); });
}

std::optional<std::vector<std::string>> star_map::GetPathIDs(std::span<const int> route, int start, int end,
                                                             float max) const {
    std::vector<path_node> nodes;
    nodes.reserve(route.size());
    int start_at = -1, end_at = -1;
    for (size_t k = 0; k < route.size(); ++k) {
        const star_system& s = m_systems[static_cast<size_t>(route[k])];
        if (route[k] == start && start_at < 0) start_at = static_cast<int>(k);
        if (route[k] == end && end_at < 0) end_at = static_cast<int>(k);
        nodes.push_back({s.position, s.id});
    }
    return ::GetPathIDs(nodes, start_at, end_at, max);
}

int star_map::PrepareSearch(std::int32_t cur_seed) {
    const auto found = GetSpaceSystemBySeed(cur_seed);
    if (!found) {
        platform::log_warning(
            platform::cat("star map: current system seed ", cur_seed, " is not on the map"));
        return -1;
    }
    // The "root" of a chunk sits at the chunk's own position.
    const star_system& cur = m_systems[static_cast<size_t>(found->system)];
    SortChunks(m_chunks[static_cast<size_t>(cur.chunk)].position);
    return found->system;
}

std::optional<TargetFindResylt> star_map::FindAnySystem(std::int32_t cur_seed, float varp_dist) {
    const int cur = PrepareSearch(cur_seed);
    if (cur < 0 || m_chunk_order.empty()) return std::nullopt;
    std::vector<int> ss = m_chunks[static_cast<size_t>(m_chunk_order.front())].systems;
    SortSystemsByDist(ss, cur);
    if (ss.size() < 2) return std::nullopt;
    ss.resize(2);
    TargetFindResylt out;
    out.system = ss[1];
    out.path = GetPathIDs(ss, cur, ss[1], varp_dist);
    return out;
}

template <class Test>
std::optional<TargetFindResylt> star_map::SearchChunks(int cur, float varp_dist, Test&& test) {
    for (const int c : m_chunk_order) {
        std::vector<int> ss = m_chunks[static_cast<size_t>(c)].systems;
        SortSystemsByDist(ss, cur);
        std::vector<int> route;
        for (const int s : ss) {
            route.push_back(s);
            std::optional<found_npc> npc;
            if (test(m_systems[static_cast<size_t>(s)], npc)) {
                TargetFindResylt out;
                out.system = s;
                out.npc = npc;
                out.path = GetPathIDs(route, cur, s, varp_dist);
                return out;
            }
        }
    }
    return std::nullopt;
}

std::optional<TargetFindResylt> star_map::FindRawMatInSpace(std::int32_t cur_seed, RawMaterialType t,
                                                            float varp_dist) {
    const int cur = PrepareSearch(cur_seed);
    if (cur < 0) return std::nullopt;
    return SearchChunks(cur, varp_dist, [&](star_system& sys, std::optional<found_npc>&) {
        const std::vector<PlanetData> planets = GenSystemPlanetsData(sys.info, *m_data);
        for (const PlanetData& p : planets) {
            if (std::find(p.minerals.begin(), p.minerals.end(), t) != p.minerals.end()) return true;
        }
        return false;
    });
}

std::optional<TargetFindResylt> star_map::FindNPCInSpace(std::int32_t cur_seed, NPCType t, float varp_dist) {
    const int cur = PrepareSearch(cur_seed);
    if (cur < 0) return std::nullopt;
    return SearchChunks(cur, varp_dist, [&](star_system& sys, std::optional<found_npc>& npc) {
        const int dialog = CheckNPCInStation(*m_data, sys.info.space_station_index, t);
        if (dialog < 0) return false;
        npc = found_npc{sys.info.space_station_index, dialog, t};
        return true;
    });
}

std::optional<FindPlanetResylt> star_map::FindPlanetAtStart(const PlanetFindData& data,
                                                            std::int32_t clock_seed) {
    platform::xorshift_random& rnd = platform::global_random();
    rnd.set_seed(clock_seed);
    const int count = static_cast<int>(m_chunk_order.size());
    std::vector<bool> visited(m_chunks.size(), false);
    for (int i = 0; i < count; ++i) {
        const int drawn = rnd.range(0, count);
        const int c = m_chunk_order[static_cast<size_t>(data.find_order ? i : drawn)];
        if (visited[static_cast<size_t>(c)]) continue;
        visited[static_cast<size_t>(c)] = true;
        for (const int s : m_chunks[static_cast<size_t>(c)].systems) {
            star_system& sys = m_systems[static_cast<size_t>(s)];
            // Reseeds the shared generator: later chunk draws continue from
            // the last system generated, as the order of draws requires.
            const std::vector<PlanetData> planets = GenSystemPlanetsData(sys.info, *m_data);
            for (const PlanetData& p : planets) {
                if (CheckFindPlanet(p, data)) return FindPlanetResylt{s, p.seed};
            }
        }
    }
    return std::nullopt;
}

std::vector<platform::vec3> star_map::RoutePoints(std::span<const std::string> path) const {
    std::vector<platform::vec3> points(path.size(), platform::vec3(0.0f));
    for (const star_system& s : m_systems) {
        for (size_t k = 0; k < path.size(); ++k) {
            if (path[k] == s.id) points[k] = s.position;
        }
    }
    return points;
}

std::optional<entry_choice> ChooseEntrySystem(star_map& map, std::optional<std::int32_t> saved_seed,
                                              std::int32_t clock_seed) {
    if (saved_seed) {
        const int index = map.IndexOfSeed(*saved_seed);
        if (index >= 0) return entry_choice{index, 0, true};
        platform::log_warning(platform::cat("save names system seed ", *saved_seed,
                                            ", which is not on the star map; starting at the start planet"));
    }
    PlanetFindData find;
    find.find_order = true;
    find.need_seed = true;
    find.seed = map.settings().start_planet_seed;
    const auto found = map.FindPlanetAtStart(find, clock_seed);
    if (!found) {
        platform::log_error(platform::cat("start planet ", find.seed, " is not on the star map"));
        return std::nullopt;
    }
    return entry_choice{found->system, found->planet_seed, false};
}
