// Planet records of a system from its seed.
#include "universe/planet_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/random.h"
#include "universe_fixture.h"

namespace {

// Gives the tests the generator part of the shipped universe data by reference, so the pinned
// names, seeds and hashes below hold only for the shipped presets. Tests that need other presets
// fill a local gen_planets_data instead of changing this one.
const gen_planets_data& gen() {
    return shipped_universe().generator;
}

// Sets just the seed and the planet count. The station index keeps its default until
// GenSystemPlanetsData has run on the info, so read it after that call.
SpaceSystemInfo system_with_seed(std::int32_t seed, int planets = 6) {
    SpaceSystemInfo info;
    info.seed = seed;
    info.planets_count = planets;
    return info;
}

// Feeds the station index and then each planet field by field. The order of the calls is part of
// the pinned value in OneSystemIsPinned: moving, adding or dropping one changes that number even
// when the records are the same.
void hash_records(golden_hash& h, const SpaceSystemInfo& info, const std::vector<PlanetData>& planets) {
    h.add_int(info.space_station_index);
    for (const PlanetData& p : planets) {
        h.add(p.planet_name);
        h.add_int(p.seed);
        h.add_float(p.size);
        h.add_int(static_cast<int>(p.atmosphere_type));
        for (const PlanetAtmosphereEffect& e : p.atmosphere_effects) {
            h.add_int(static_cast<int>(e.effect_type));
            h.add_float(e.effect);
            h.add_float(e.threshold);
            h.add_float(e.max);
        }
        h.add_int(p.has_water);
        for (PlanetObjectType t : p.planet_objects_types) h.add_int(static_cast<int>(t));
        // The two lists vary in length, so a mark closes each. Without it, objects {1, 2} with
        // minerals {3} would feed the same numbers as objects {1} with minerals {2, 3}.
        h.add("|");
        for (RawMaterialType m : p.minerals) h.add_int(static_cast<int>(m));
        h.add("|");
    }
}

TEST(PlanetRecords, ShippedDataLoads) {
    const universe_data& data = shipped_universe();
    // Each load error becomes a failure of its own, so one run lists them all instead of stopping
    // at the first.
    for (const std::string& e : data.errors) ADD_FAILURE() << e;
}

TEST(PlanetRecords, SameSystemTwiceGivesIdenticalRecords) {
    for (const std::int32_t seed : {1000, 4567890, 99999998}) {
        // Two separate infos, because generation writes the station index into the one it is
        // given; reusing one would compare it with itself.
        SpaceSystemInfo a = system_with_seed(seed), b = system_with_seed(seed);
        const auto first = GenSystemPlanetsData(a, gen());
        platform::global_random().set_seed(777);  // other draws in between must not matter
        platform::global_random().range(0, 10);
        const auto second = GenSystemPlanetsData(b, gen());
        golden_hash ha, hb;
        // Hashed after both generations, since the station index goes into the hash as well.
        hash_records(ha, a, first);
        hash_records(hb, b, second);
        EXPECT_EQ(ha.value(), hb.value()) << seed;
        EXPECT_EQ(a.space_station_index, b.space_station_index);
        EXPECT_EQ(first.size(), 6u);
    }
}

TEST(PlanetRecords, OneSystemIsPinned) {
    // Stored seeds, bases and scans name these planets: any change to the
    // draw order, the rounding or the shipped presets shows here.
    SpaceSystemInfo info = system_with_seed(31415926, 5);
    // Five planets, not the helper's default of six; the count is part of what the hash below
    // covers.
    const auto planets = GenSystemPlanetsData(info, gen());
    golden_hash h;
    hash_records(h, info, planets);
    ASSERT_EQ(planets.size(), 5u);
    EXPECT_EQ(planets[0].planet_name, "Gevxygce W-5");
    EXPECT_EQ(planets[0].seed, 30890995);
    // Covers every hashed field of all five planets. The plain name and seed checks above it give
    // a readable hint when only this number would otherwise differ.
    EXPECT_EQ(h.value(), 8527929065800767291u);
}

TEST(PlanetRecords, FieldRangesAndEffectsByAtmosphere) {
    struct range {
        float lo, hi;
    };
    // For each effect (hot, cold, radiation, electromagnetic, toxic): the
    // range when the planet has that atmosphere, and the mild range.
    const AtmosphereType order[] = {AtmosphereType::hot, AtmosphereType::cold, AtmosphereType::radiation,
                                    AtmosphereType::electromagnetic, AtmosphereType::toxic};
    const range own[] = {{50, 150}, {-155, -50}, {10, 30}, {20.1f, 50}, {20, 50}};
    const range mild[] = {{-30, 30}, {-30, 30}, {0.01f, 1}, {0.1f, 5}, {1, 11}};
    int atmospheres_seen[7] = {};
    // 400 systems of 6 planets give 2400 records. The factor 7919 spreads the seeds, and the
    // largest, 1399 * 7919 = 11078681, still fits in 32 bits.
    for (std::int32_t seed = 1000; seed < 1400; ++seed) {
        SpaceSystemInfo info = system_with_seed(seed * 7919, 6);
        for (const PlanetData& p : GenSystemPlanetsData(info, gen())) {
            ASSERT_GE(p.seed, 10000);
            ASSERT_LT(p.seed, 99999999);
            ASSERT_GE(p.size, 100000.0f);
            ASSERT_LE(p.size, 180100.0f);
            ASSERT_GE(p.planet_objects_types.size(), 1u);
            ASSERT_LE(p.planet_objects_types.size(), 29u);
            // The enum value is the index, so the atmosphere values have to stay within 0 to 6. A
            // new atmosphere needs a larger array and a larger bound in the final loop.
            ++atmospheres_seen[static_cast<int>(p.atmosphere_type)];
            ASSERT_EQ(p.atmosphere_effects.size(), 5u);
            for (int e = 0; e < 5; ++e) {
                const PlanetAtmosphereEffect& fx = p.atmosphere_effects[static_cast<size_t>(e)];
                ASSERT_EQ(fx.effect_type, order[e]);
                // A hot planet is held to 50..150 for effect 0 and to the mild ranges for the
                // other four. A normal planet matches no entry of the order, so all five of its
                // effects must be mild.
                const range r = p.atmosphere_type == order[e] ? own[e] : mild[e];
                ASSERT_GE(fx.effect, r.lo) << e;
                ASSERT_LE(fx.effect, r.hi) << e;
                // Rounding a stored effect again must change nothing, which shows that it was
                // already rounded when the record was made.
                ASSERT_EQ(fx.effect, RoundEffect(fx.effect));
            }
            // Only looks that allow water give water.
            if (p.has_water) {
                // The rule runs one way: a planet with one of these atmospheres may still be dry.
                ASSERT_TRUE(p.atmosphere_type == AtmosphereType::normal ||
                            p.atmosphere_type == AtmosphereType::cold ||
                            p.atmosphere_type == AtmosphereType::toxic);
            }
        }
    }
    // An even split would be 2400 / 7, about 343 planets for each atmosphere, so 200 leaves room
    // for uneven draws but fails when one becomes rare or is never drawn.
    for (int a = 0; a < 7; ++a) EXPECT_GT(atmospheres_seen[a], 200) << a;
}

TEST(PlanetRecords, RoundEffectHalvesToEven) {
    EXPECT_FLOAT_EQ(RoundEffect(1.234f), 1.23f);
    EXPECT_FLOAT_EQ(RoundEffect(-1.236f), -1.24f);
    // In hundredths this is 12.5, which goes down to the even 12, while 0.375 is 37.5 and goes up
    // to the even 38. Rounding halves away from zero would give 0.13 here.
    EXPECT_FLOAT_EQ(RoundEffect(0.125f), 0.12f);  // exactly representable half
    EXPECT_FLOAT_EQ(RoundEffect(0.375f), 0.38f);
}

TEST(PlanetRecords, RequiredMineralsComeFirstWithoutRepeatTest) {
    // The required entries a, b and c go in as they stand, so iron appears twice. Of the others, d
    // adds gold; e and f fit hot but their materials are already listed; g fits only cold; h adds
    // copper because hot may stand anywhere in its atmosphere list.
    gen_planets_data data;
    data.required_minerals = {{"a", RawMaterialType::iron, {}},
                              {"b", RawMaterialType::iron, {}},
                              {"c", RawMaterialType::carbon, {}}};
    data.minerals = {{"d", RawMaterialType::gold, {AtmosphereType::hot}},
                     {"e", RawMaterialType::iron, {AtmosphereType::hot}},
                     {"f", RawMaterialType::gold, {AtmosphereType::hot, AtmosphereType::hot}},
                     {"g", RawMaterialType::salt, {AtmosphereType::cold}},
                     {"h", RawMaterialType::copper, {AtmosphereType::none, AtmosphereType::hot}}};
    const std::vector<RawMaterialType> expected = {RawMaterialType::iron, RawMaterialType::iron,
                                                   RawMaterialType::carbon, RawMaterialType::gold,
                                                   RawMaterialType::copper};
    EXPECT_EQ(GetPlanetRawMatsPlants(data, AtmosphereType::hot), expected);
}

TEST(PlanetRecords, LookPresetForcedOrDrawn) {
    gen_planets_data data;
    // All three presets are made before any address is taken, because the results are compared as
    // pointers into this vector and a later resize could move its elements.
    data.plants_presets.resize(3);
    data.plants_presets[0].atmospheres = {AtmosphereType::hot};
    data.plants_presets[1].atmospheres = {AtmosphereType::cold};
    data.plants_presets[2].atmospheres = {AtmosphereType::hot};
    auto& rnd = platform::global_random();

    rnd.set_seed(3);
    const auto before = rnd.state();
    const PlanetContent* c = GetPlanetContent(data, AtmosphereType::hot);
    ASSERT_TRUE(c == &data.plants_presets[0] || c == &data.plants_presets[2]);
    EXPECT_NE(rnd.state(), before);  // one draw

    EXPECT_EQ(GetPlanetContent(data, AtmosphereType::toxic), nullptr);  // no fit: none, not a crash

    // The forced preset lists only cold, yet it is returned for hot: forcing overrides the
    // atmosphere test. The unchanged state matters because an extra draw would shift whatever is
    // drawn next.
    data.plants_presets[1].forced = true;
    const auto at = rnd.state();
    EXPECT_EQ(GetPlanetContent(data, AtmosphereType::hot), &data.plants_presets[1]);
    EXPECT_EQ(rnd.state(), at);  // forced: no draw
}

TEST(PlanetRecords, StationIndexForSeedMatchesTheRecords) {
    for (std::int32_t seed = 1000; seed < 1200; ++seed) {
        SpaceSystemInfo info = system_with_seed(seed, 3);
        GenSystemPlanetsData(info, gen());
        // StationIndexForSeed is given no planet count, so the station choice has to follow from
        // the seed and the presets alone.
        ASSERT_EQ(StationIndexForSeed(seed, gen()), info.space_station_index);
    }
}

TEST(PlanetRecords, TemplateLookups) {
    const gen_planets_data& g = gen();
    EXPECT_EQ(GetMineralByType(g, RawMaterialType::iron)->id, "mineral_iron");  // required list first
    EXPECT_EQ(GetMineralByType(g, RawMaterialType::antimatter), nullptr);
    EXPECT_EQ(GetPlanetObjectByType(g, PlanetObjectType::lab)->id, "place_lab");
    // A result of zero or more means the station has the character; -1 stands both for a character
    // it lacks and for a station index outside the list, as with -1 and 99 below.
    EXPECT_EQ(CheckNPCInStation(g, 0, NPCType::celler), 1);
    EXPECT_EQ(CheckNPCInStation(g, 0, NPCType::library_man), -1);
    EXPECT_EQ(CheckNPCInStation(g, -1, NPCType::celler), -1);
    EXPECT_EQ(CheckNPCInStation(g, 99, NPCType::celler), -1);
    const recourse_object_template* r = GetResourceObjectByType(g, ResourseObjectType::raw);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->obj_type, ResourseObjectType::raw);
}

}  // namespace
