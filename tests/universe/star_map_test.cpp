// The star map model: generation, searches, orderings and routes.
#include "universe/star_map.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/log.h"
#include "platform/random.h"
#include "universe/obj_id.h"
#include "universe/planet_records.h"
#include "universe_fixture.h"

namespace {

// The maps here are built over the shipped generator data, and the tests regenerate planets from
// the same data to check what a search returned. A test that needs different stations edits a
// copy.
const gen_planets_data& gen() {
    return shipped_universe().generator;
}

// Builds a new map on each call with the default settings. GenMap has to run before chunks or
// systems are read, and since nothing is shared, one test may reorder its chunks without affecting
// another.
star_map default_map() {
    star_map m(gen());
    m.GenMap(star_map_settings{});
    return m;
}

// Reduces a map to one number by walking the systems in map order, so a change of order shows as
// well as a change of value. The height is left out because it is zero for each system, and chunk
// membership is not covered.
std::uint64_t map_hash(const star_map& m) {
    golden_hash h;
    for (const star_system& s : m.systems()) {
        h.add(s.info.name);
        h.add_int(s.info.seed);
        h.add_int(s.info.planets_count);
        h.add_int(s.info.space_station_index);
        h.add(s.id);
        h.add_float(s.position.x);
        h.add_float(s.position.z);
    }
    return h.value();
}

TEST(StarMap, DefaultGridHasTwentyFiveChunksOfFour) {
    const star_map m = default_map();
    // The sizes are asserted first because the lines below index up to chunk 24.
    ASSERT_EQ(m.chunks().size(), 25u);
    ASSERT_EQ(m.systems().size(), 100u);
    EXPECT_EQ(m.chunks()[0].name, "Chunk_0");
    EXPECT_EQ(m.chunks()[24].name, "Chunk_24");
    EXPECT_EQ(m.chunks()[0].position, platform::vec3(0, 0, 0));
    EXPECT_EQ(m.chunks()[1].position, platform::vec3(0, 0, 4));  // j is the inner loop, along z
    EXPECT_EQ(m.chunks()[5].position, platform::vec3(4, 0, 0));
    // With i along x and j along z, chunk 5 * i + j stands at (4i, 0, 4j): chunk 24 is i = 4, j =
    // 4, hence (16, 0, 16).
    EXPECT_EQ(m.chunks()[24].position, platform::vec3(16, 0, 16));
    // The map camera takes this as its limit on both sides; the view tests expect -20 and 20.
    EXPECT_FLOAT_EQ(m.pan_limit(), 20.0f);
    for (const star_chunk& c : m.chunks()) {
        ASSERT_EQ(c.systems.size(), 4u);
        for (const int s : c.systems) {
            const star_system& sys = m.systems()[static_cast<size_t>(s)];
            EXPECT_EQ(sys.position.y, 0.0f);
            EXPECT_LE(std::abs(sys.position.x - c.position.x), 2.0f);
            EXPECT_LE(std::abs(sys.position.z - c.position.z), 2.0f);
            // Systems lie within a circle of radius 2, half the chunk spacing of 4, so the circles
            // of neighbouring chunks touch but do not overlap. The small slack is for float
            // rounding.
            EXPECT_LE(glm::distance(sys.position, c.position), 2.0f + 1e-5f);
            EXPECT_GE(sys.info.planets_count, 3);
            EXPECT_LE(sys.info.planets_count, 6);
            EXPECT_GE(sys.info.seed, 1000);
            EXPECT_LT(sys.info.seed, 99999999);
            // The identifier comes from the seed alone, so a system with the same seed gets the
            // same identifier on any map.
            EXPECT_EQ(sys.id, GenerateID(sys.info.seed));
        }
    }
}

TEST(StarMap, SameSeedGivesTheSameMapAndTheMapIsPinned) {
    const star_map a = default_map();
    // Disturbs the global generator between the two builds; GenMap has to start from the map seed
    // in its settings and not from the state it finds.
    platform::global_random().set_seed(12345);
    const star_map b = default_map();
    EXPECT_EQ(map_hash(a), map_hash(b));
    // Saves and task routes find their systems by these values.
    EXPECT_EQ(a.systems()[0].info.name, "Rogo");
    EXPECT_EQ(a.systems()[0].info.seed, 27127033);
    EXPECT_EQ(a.systems()[0].id, "cVD8vMtx9dn9LU2");
    // Pins all 100 systems at once, while the three checks on system 0 above say in plain values
    // what moved.
    EXPECT_EQ(map_hash(a), 11963115954956130026u);

    star_map_settings other;
    // Only the seed differs from the default settings, so a different hash shows that the map seed
    // really drives the generation.
    other.space_map_seed = 1;
    star_map c(gen());
    c.GenMap(other);
    EXPECT_NE(map_hash(c), map_hash(a));
}

TEST(StarMap, RemainderOfSystemsIsDropped) {
    // The side squared gives the chunks, and whole division gives the systems in each. 101 / 25
    // and 124 / 25 are both 4, hence 100 systems, while 125 / 25 is 5. 3 systems over 4 chunks
    // leave them all empty. A side of zero or less gives no chunks at all, even -3 whose square is
    // 9, and a negative system count gives empty chunks.
    struct {
        int systems, side;
        size_t chunks, total;
    } cases[] = {{101, 5, 25, 100}, {124, 5, 25, 100}, {125, 5, 25, 125}, {3, 2, 4, 0},
                 {10, 0, 0, 0},     {-4, 5, 25, 0},    {100, -3, 0, 0}};
    for (const auto& c : cases) {
        star_map_settings s;
        s.systems_count = c.systems;
        s.chunk_side_count = c.side;
        star_map m(gen());
        m.GenMap(s);
        EXPECT_EQ(m.chunks().size(), c.chunks) << c.systems << " " << c.side;
        EXPECT_EQ(m.systems().size(), c.total) << c.systems << " " << c.side;
    }
}

TEST(StarMap, StationIndexAgreesWithTheSystemRecords) {
    star_map m = default_map();
    for (const star_system& s : m.systems()) {
        // Generation writes to the info it gets, so it works on a copy and the map's own station
        // index stays available for the comparison.
        SpaceSystemInfo info = s.info;
        GenSystemPlanetsData(info, gen());
        ASSERT_EQ(info.space_station_index, s.info.space_station_index) << s.info.name;
    }
}

TEST(StarMap, GetSpaceSystemBySeed) {
    star_map m = default_map();
    const std::int32_t seed = m.systems()[37].info.seed;
    const auto a = m.GetSpaceSystemBySeed(seed);
    const auto b = m.GetSpaceSystemBySeed(seed);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->system, 37);
    // The search names one planet of the system, and asking twice must name the same one.
    EXPECT_EQ(a->planet_seed, b->planet_seed);
    SpaceSystemInfo info = m.systems()[37].info;
    // Regenerates the system's planets to prove that the returned planet seed belongs to one of
    // them.
    const auto planets = GenSystemPlanetsData(info, gen());
    EXPECT_TRUE(std::any_of(planets.begin(), planets.end(),
                            [&](const PlanetData& p) { return p.seed == a->planet_seed; }));
    EXPECT_FALSE(m.GetSpaceSystemBySeed(999).has_value());  // below the seed range: on no map
}

TEST(StarMap, OrderingsAreStableBubbleSorts) {
    star_map m = default_map();
    // Chunk 12 is the centre: its four edge neighbours tie at 4, its four
    // corners at 5.66. Ties keep the order the previous sort left.
    m.SortChunks(m.chunks()[12].position);
    const std::vector<int> first(m.chunk_order().begin(), m.chunk_order().begin() + 9);
    // Chunk 12 stands at (8, 0, 8). Chunks 7, 11, 13 and 17 are 4 away and come in index order;
    // chunks 6, 8, 16 and 18 are 4 * sqrt(2) away and follow, again in index order.
    EXPECT_EQ(first, (std::vector<int>{12, 7, 11, 13, 17, 6, 8, 16, 18}));
    // From chunk 0, chunks 1 and 5 tie; then from chunk 24, which sees 19 and
    // 23 tied: each keeps what the last sort left.
    m.SortChunks(m.chunks()[0].position);
    EXPECT_EQ(m.chunk_order()[1], 1);
    EXPECT_EQ(m.chunk_order()[2], 5);
    // The sort from chunk 0 left 1 and 5, both 4 away from it, ahead of 7 and 11, both about 8.94
    // away. All four tie from chunk 6, so that order must survive; starting from another order
    // would give another result.
    m.SortChunks(m.chunks()[6].position);  // 1, 5, 7, 11 tie at 4
    EXPECT_EQ(std::vector<int>(m.chunk_order().begin() + 1, m.chunk_order().begin() + 5),
              (std::vector<int>{1, 5, 7, 11}));

    // Kept apart from the list that gets sorted, so all[2] goes on naming the same reference
    // system after the reordering.
    const std::vector<int> all = m.chunks()[6].systems;
    std::vector<int> ss = all;
    m.SortSystemsByDist(ss, all[2]);
    // The reference system is at distance zero from itself and therefore comes first.
    EXPECT_EQ(ss[0], all[2]);
    // Checks only that distances never fall from one entry to the next, so equal distances are
    // allowed.
    for (size_t k = 1; k < ss.size(); ++k) {
        EXPECT_LE(glm::distance(m.systems()[static_cast<size_t>(ss[k - 1])].position,
                                m.systems()[static_cast<size_t>(all[2])].position),
                  glm::distance(m.systems()[static_cast<size_t>(ss[k])].position,
                                m.systems()[static_cast<size_t>(all[2])].position));
    }
}

TEST(PathFinder, HopsMustBeStrictlyShorterThanTheWarpDistance) {
    const std::vector<path_node> line = {
        {{0, 0, 0}, "A"}, {{1, 0, 0}, "B"}, {{2, 0, 0}, "C"}, {{3.5f, 0, 0}, "D"}};
    // The best route has the least total length, with each hop strictly below the maximum. For 0
    // to 3 with 1.51, the hops 1, 1 and 1.5 pass but A to C is 2 and does not, so all four points
    // are named. With 2.5, A to C directly and through B are both 2 long. A bad start index falls
    // back to 0, while a bad end index gives no route.
    struct {
        int start, end;
        float max;
        std::optional<std::vector<std::string>> route;
    } cases[] = {
        {0, 2, 1.0f, std::nullopt},                              // hops of exactly 1: not allowed
        {0, 2, 1.01f, std::vector<std::string>{"A", "B", "C"}},  // two hops
        {0, 2, 2.5f, std::vector<std::string>{"A", "C"}},        // equal lengths: the route found first
        {0, 3, 1.5f, std::nullopt},                              // C-D is exactly 1.5
        {0, 3, 1.51f, std::vector<std::string>{"A", "B", "C", "D"}},
        {2, 2, 0.0f, std::vector<std::string>{"C"}},        // start is the end
        {-1, 1, 2.0f, std::vector<std::string>{"A", "B"}},  // start outside the list: index 0
        {0, 7, 9.0f, std::nullopt},                         // end outside the list
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathIDs(line, c.start, c.end, c.max), c.route)
            << c.start << "->" << c.end << " max " << c.max;
    }
    // Without a direct hop, the shorter detour wins even when listed later.
    const std::vector<path_node> detour = {
        {{0, 0, 0}, "S"}, {{2, 0, 1.5f}, "far"}, {{2, 0, 0.5f}, "near"}, {{4, 0, 0}, "E"}};
    // The direct way is 4 long and refused at 3. Through "far" the two hops are 2.5 each, 5 in
    // all; through "near" they are about 2.06 each, 4.12 in all.
    EXPECT_EQ(GetPathIDs(detour, 0, 3, 3.0f), (std::vector<std::string>{"S", "near", "E"}));
}

TEST(StarMap, FindAnySystemGivesTheNearestOtherSystem) {
    star_map m = default_map();
    const star_system& cur = m.systems()[50];
    const auto found = m.FindAnySystem(cur.info.seed, 100.0f);
    ASSERT_TRUE(found);
    const star_chunk& chunk = m.chunks()[static_cast<size_t>(cur.chunk)];
    // Works out the expected answer by hand: the nearest of the other systems in the current
    // system's own chunk. Neighbouring chunks are not looked at, even if one of their systems were
    // closer.
    float nearest = 1e9f;
    int expect = -1;
    for (const int s : chunk.systems) {
        const float d = glm::distance(m.systems()[static_cast<size_t>(s)].position, cur.position);
        if (s != 50 && d < nearest) nearest = d, expect = s;
    }
    EXPECT_EQ(found->system, expect);
    ASSERT_TRUE(found->path);
    // With a reach of 100 the hop is direct, so the path holds just the current system and the one
    // found.
    EXPECT_EQ(*found->path, (std::vector<std::string>{cur.id, m.systems()[static_cast<size_t>(expect)].id}));
    EXPECT_FALSE(found->npc);

    // Exactly the warp distance: the hop is refused (the direct warp of the
    // info window allows it, see the view tests).
    const auto edge = m.FindAnySystem(
        cur.info.seed, glm::distance(cur.position, m.systems()[static_cast<size_t>(expect)].position));
    // The system is still reported, only without a path. Callers can thus tell "found but out of
    // reach" from "nothing found", which is an empty result.
    ASSERT_TRUE(edge);
    EXPECT_FALSE(edge->path);
    EXPECT_FALSE(edge->reachable());

    EXPECT_FALSE(m.FindAnySystem(999, 100.0f));  // current system not on the map
}

TEST(StarMap, FindRawMatInSpace) {
    star_map m = default_map();
    const star_system& cur = m.systems()[0];
    // A required mineral is on every planet: the current system itself.
    const auto here = m.FindRawMatInSpace(cur.info.seed, RawMaterialType::iron, 1.0f);
    // The match is the current system, so the path is its identifier alone and the small reach of
    // 1 plays no part.
    ASSERT_TRUE(here);
    EXPECT_EQ(here->system, 0);
    EXPECT_EQ(*here->path, std::vector<std::string>{cur.id});

    const auto gold = m.FindRawMatInSpace(cur.info.seed, RawMaterialType::gold, 100.0f);
    ASSERT_TRUE(gold);
    // The result names only a system, so its planets are generated again to check that one of them
    // really holds gold.
    SpaceSystemInfo info = m.systems()[static_cast<size_t>(gold->system)].info;
    const auto planets = GenSystemPlanetsData(info, gen());
    EXPECT_TRUE(std::any_of(planets.begin(), planets.end(), [](const PlanetData& p) {
        return std::find(p.minerals.begin(), p.minerals.end(), RawMaterialType::gold) != p.minerals.end();
    }));
    ASSERT_TRUE(gold->path);
    // A path ends at the system that was found, whatever number of hops lies between.
    EXPECT_EQ(gold->path->back(), m.systems()[static_cast<size_t>(gold->system)].id);

    EXPECT_FALSE(
        m.FindRawMatInSpace(cur.info.seed, RawMaterialType::antimatter, 100.0f));  // no mineral gives it
}

TEST(StarMap, FindNPCInSpaceNamesAStationTheSystemHas) {
    star_map m = default_map();
    const star_system& cur = m.systems()[10];
    for (const NPCType t : {NPCType::enginer, NPCType::library_man, NPCType::lighthouse_terminl}) {
        const auto found = m.FindNPCInSpace(cur.info.seed, t, 100.0f);
        ASSERT_TRUE(found);
        ASSERT_TRUE(found->npc);
        // The result carries the requested character together with the station index, and that
        // index is what the checks below compare with a fresh generation.
        EXPECT_EQ(found->npc->npc_type, t);
        // The entry builds the station its seed gives: the same one.
        SpaceSystemInfo info = m.systems()[static_cast<size_t>(found->system)].info;
        GenSystemPlanetsData(info, gen());
        EXPECT_EQ(info.space_station_index, found->npc->station);
        EXPECT_GE(CheckNPCInStation(gen(), info.space_station_index, t), 0);
    }

    gen_planets_data no_phone = gen();
    // Removes the character from every station template of the copy; no station can then offer it,
    // so the search has to come back empty even with a large reach.
    for (station_template& st : no_phone.station_templates) std::erase(st.npcs, NPCType::phone);
    star_map without(no_phone);
    without.GenMap(star_map_settings{});
    EXPECT_FALSE(without.FindNPCInSpace(cur.info.seed, NPCType::phone, 100.0f));
}

TEST(StarMap, CheckFindPlanetCriteria) {
    PlanetData p;
    p.seed = 4242;
    p.planet_name = "Wasko";
    p.has_water = true;
    p.atmosphere_type = AtmosphereType::normal;
    p.minerals = {RawMaterialType::iron};
    p.planet_objects_types = {PlanetObjectType::lab};
    using setup = void (*)(PlanetFindData&);
    // Each row fills a fresh PlanetFindData and states whether the planet above should match. A
    // value counts only when its need flag is set, as the last row shows. Water is compared for
    // equality, so asking for a planet without water rejects this one.
    struct {
        const char* what;
        setup set;
        bool match;
    } cases[] = {
        {"nothing enabled", [](PlanetFindData&) {}, true},
        {"seed", [](PlanetFindData& d) { d.need_seed = true, d.seed = 4242; }, true},
        {"other seed", [](PlanetFindData& d) { d.need_seed = true, d.seed = 4243; }, false},
        {"name is case-sensitive", [](PlanetFindData& d) { d.need_name = true, d.find_name = "wasko"; },
         false},
        {"name", [](PlanetFindData& d) { d.need_name = true, d.find_name = "Wasko"; }, true},
        {"water", [](PlanetFindData& d) { d.need_water = true, d.has_water = false; }, false},
        {"size is never compared", [](PlanetFindData& d) { d.need_size = true, d.max_size = 1; }, true},
        {"raw material",
         [](PlanetFindData& d) { d.need_raw_material = true, d.raw_material = RawMaterialType::gold; },
         false},
        {"place kind",
         [](PlanetFindData& d) { d.need_planet_object = true, d.planet_object = PlanetObjectType::lab; },
         true},
        {"atmosphere", [](PlanetFindData& d) { d.need_atmoshere = true, d.atmosphere = AtmosphereType::hot; },
         false},
        {"disabled criteria are ignored",
         [](PlanetFindData& d) { d.seed = 1, d.find_name = "x", d.atmosphere = AtmosphereType::hot; }, true},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so no flag from an earlier row stays set.
        PlanetFindData d;
        c.set(d);
        EXPECT_EQ(CheckFindPlanet(p, d), c.match) << c.what;
    }
}

TEST(StarMap, NewGameFindsTheFriendlyStartPlanet) {
    const star_map_settings& settings = shipped_universe().map;
    star_map m(gen());
    m.GenMap(settings);
    PlanetFindData find;
    find.find_order = true;
    find.need_seed = true;
    find.seed = settings.start_planet_seed;
    // With find_order set, the clock must not influence the result: three very different values, a
    // negative one included, have to lead to the same planet.
    for (const std::int32_t clock : {0, 123456789, -5}) {
        const auto found = m.FindPlanetAtStart(find, clock);
        ASSERT_TRUE(found) << "start planet " << settings.start_planet_seed << " is not on the map";
        EXPECT_EQ(found->planet_seed, settings.start_planet_seed);
        SpaceSystemInfo info = m.systems()[static_cast<size_t>(found->system)].info;
        const auto planets = GenSystemPlanetsData(info, gen());
        const auto it = std::find_if(planets.begin(), planets.end(), [&](const PlanetData& p) {
            return p.seed == settings.start_planet_seed;
        });
        ASSERT_NE(it, planets.end());
        EXPECT_EQ(it->atmosphere_type, AtmosphereType::normal);  // breathable
    }
    EXPECT_TRUE(settings.start_is_day);

    find.seed = 12;  // no planet has it
    // A start search without a match gives an empty result both in map order and, below, in the
    // shuffled order, so the caller has to handle that case.
    EXPECT_FALSE(m.FindPlanetAtStart(find, 0));
    find.find_order = false;
    EXPECT_FALSE(m.FindPlanetAtStart(find, 77));
}

TEST(StarMap, EntryChoiceFallsBackToTheStartPlanetForAForeignSave) {
    star_map m(gen());
    m.GenMap(shipped_universe().map);
    const std::int32_t start = shipped_universe().map.start_planet_seed;

    // No saved seed means a new game, which goes to the start planet.
    const auto fresh = ChooseEntrySystem(m, std::nullopt, 0);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->from_save);
    EXPECT_EQ(fresh->planet_seed, start);

    // A saved seed that is on the map wins over the start planet.
    const auto saved = ChooseEntrySystem(m, m.systems()[42].info.seed, 0);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->from_save);
    EXPECT_EQ(saved->system, 42);

    // Must exist before the call below so that it catches the warning. The seed 5 lies under the
    // lowest seed of 1000, so no system can have it; the choice then equals that of a new game,
    // and exactly one warning is logged.
    platform::log_capture log;
    const auto foreign = ChooseEntrySystem(m, 5, 0);
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->from_save);
    EXPECT_EQ(foreign->system, fresh->system);
    EXPECT_EQ(log.count(platform::log_level::warning, "not on the star map"), 1);
}

TEST(StarMap, RandomOrderStartSearchStillFindsByCriteria) {
    star_map m = default_map();
    PlanetFindData find;
    // With this off, the order of the visit depends on the clock argument, which is why both calls
    // pass 42.
    find.find_order = false;
    find.need_atmoshere = true;
    find.atmosphere = AtmosphereType::hot;
    const auto a = m.FindPlanetAtStart(find, 42);
    const auto b = m.FindPlanetAtStart(find, 42);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->planet_seed, b->planet_seed);  // same clock, same visit order
}

TEST(StarMap, RoutePointsPutUnknownIdentifiersAtTheOrigin) {
    const star_map m = default_map();
    const std::vector<std::string> path = {m.systems()[3].id, "no-such-system", m.systems()[9].id};
    const auto points = m.RoutePoints(path);
    // Each identifier yields one point, known or not, so positions in the path and in the point
    // list correspond.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], m.systems()[3].position);
    EXPECT_EQ(points[1], platform::vec3(0.0f));
    EXPECT_EQ(points[2], m.systems()[9].position);
    EXPECT_TRUE(m.RoutePoints({}).empty());
}

}  // namespace
