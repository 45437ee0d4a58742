// Loading the universe data: every problem of a file in one pass, with its line.
#include "universe/system_data.h"

#include <gtest/gtest.h>

#include <string>

#include "universe/planet_records.h"
#include "universe_fixture.h"

namespace {

// Sets only the seed, so tests can see the defaults fill in the rest. 20000 lies inside the
// accepted range of 10000 to 99999998, so this map adds no errors to those a test expects from the
// generator text.
constexpr std::string_view k_map = R"({ "start_planet_seed": 20000 })";

// A generator file that covers every atmosphere with one look and one shape.
std::string minimal_generator(std::string_view extra_station = "") {
    return std::string(R"({
  "station_templates": [ { "id": "st", "npcs": ["celler"] })") +
           std::string(extra_station) + R"( ],
  "planet_objects": [ { "id": "po", "object_type": "lab" } ],
  "required_minerals": [ { "id": "iron", "raw_material": "iron" } ],
  "minerals": [],
  "resourse_objects": [],
  "plants": [ { "id": "fern", "shape": "bush", "raw_material": "carbon" } ],
  "planet_textures": [ { "id": "tex" } ],
  "plants_presets": [ { "id": "all", "forced": true, "textures": "tex", "plants": ["fern"] } ],
  "planet_presets": [ { "id": "shape", "atmospheres": ["none", "normal", "hot", "cold", "toxic", "radiation", "electromagnetic"] } ]
})";
}

// Matches any part of any error, so a test can leave out the file and line prefix and need not
// know the order of the errors.
bool has_error(const universe_data& d, std::string_view part) {
    for (const std::string& e : d.errors)
        if (e.find(part) != std::string::npos) return true;
    return false;
}

TEST(UniverseData, MinimalDataLoads) {
    const universe_data d = load_universe_data_from_text(minimal_generator(), "gen.json", k_map, "map.json");
    for (const std::string& e : d.errors) ADD_FAILURE() << e;
    EXPECT_EQ(d.generator.station_templates.size(), 1u);
    EXPECT_EQ(d.map.start_planet_seed, 20000);
    EXPECT_EQ(d.map.systems_count, 100);  // defaults for what the file leaves out
    EXPECT_EQ(d.map.space_map_seed, 159832357);
}

// Each case breaks one spot of a generator text that otherwise loads, so the expected error comes
// from that edit alone. The case that drops textures also removes the comma after it, to keep the
// JSON well formed.
TEST(UniverseData, LooksNamingUnknownPlantsOrTexturesAreRefused) {
    struct bad_case {
        const char* from;
        const char* to;
        const char* expected;
    };
    const bad_case cases[] = {
        {R"("plants": ["fern"])", R"("plants": ["fern", "palm"])",
         "gen.json:9: record 'all': plants: unknown plant 'palm'"},
        {R"("plants": ["fern"])", R"("plants": ["fern"], "underwater_plants": ["weed"])",
         "record 'all': underwater_plants: unknown plant 'weed'"},
        {R"("plants": ["fern"])", R"("plants": [])", "record 'all': plants: the list is empty"},
        {R"("textures": "tex")", R"("textures": "marble")",
         "record 'all': textures: unknown texture set 'marble'"},
        {R"("textures": "tex", )", "", "record 'all': textures: missing"},
        {R"("shape": "bush")", R"("shape": "palm")", "record 'fern': shape: 'palm' is not a plant shape"},
    };
    for (const bad_case& c : cases) {
        std::string gen = minimal_generator();
        // Replaces the first match only. If the generator text changes and a fragment is no longer
        // found, replace throws std::out_of_range, so a stale case fails instead of testing
        // nothing.
        gen.replace(gen.find(c.from), std::string_view(c.from).size(), c.to);
        const universe_data d = load_universe_data_from_text(gen, "gen.json", k_map, "map.json");
        EXPECT_FALSE(d.ok()) << c.to;
        // The check above does not stop the test, so the message reads the first error only when
        // the load did fail.
        EXPECT_TRUE(has_error(d, c.expected))
            << c.expected << "\nfirst: " << (d.ok() ? "" : d.errors.front());
    }
}

TEST(UniverseData, ShippedLooksGrowPlantsAndChemicalMineralsAreMarked) {
    const universe_data d = load_universe_data(universe_data_folder());
    // Stops here on a failed load, since the loops below would say little about partly loaded
    // data.
    ASSERT_TRUE(d.ok()) << d.errors.front();
    bool underwater = false;
    for (const PlanetContent& c : d.generator.plants_presets) {
        EXPECT_FALSE(c.plants.empty()) << c.id;
        EXPECT_NE(d.generator.FindTextures(c.textures), nullptr) << c.id;
        // One look that allows water and lists underwater plants is enough; the others may have
        // none.
        underwater |= c.can_water && !c.underwater_plants.empty();
    }
    EXPECT_TRUE(underwater) << "no wet look has underwater plants";
    int himical = 0, radiation = 0;
    for (const mineral_template& m : d.generator.minerals)
        himical += m.is_himical, radiation += m.is_radiation;
    EXPECT_GT(himical, 0);
    EXPECT_GT(radiation, 0);
    // Every place kind has a template, so no planet loses its places.
    for (size_t t = 0; t < 8; ++t)
        EXPECT_NE(GetPlanetObjectByType(d.generator, PlanetObjectType(t)), nullptr) << t;
}

TEST(UniverseData, EveryProblemIsReportedWithFileLineAndRecord) {
    const std::string gen = minimal_generator(R"(,
    { "id": "bad", "npcs": ["nobody"], "colour": 1 },
    { "id": "st" })");
    const universe_data d = load_universe_data_from_text(
        gen, "gen.json", R"({ "start_planet_seed": 5, "systems_count": 2.5, "speed": 1 })", "map.json");
    EXPECT_TRUE(has_error(d, "gen.json:3: record 'bad': npcs: 'nobody' is not a NPCType")) << d.errors.size();
    EXPECT_TRUE(has_error(d, "gen.json:3: record 'bad': colour: unknown field"));
    EXPECT_TRUE(has_error(d, "gen.json:4: record 'st': id: repeated"));
    EXPECT_TRUE(
        has_error(d, "map.json:1: record 'star_map': start_planet_seed: must be from 10000 to 99999998"));
    EXPECT_TRUE(has_error(d, "map.json:1: record 'star_map': systems_count: expected a whole number"));
    EXPECT_TRUE(has_error(d, "map.json:1: record 'star_map': speed: unknown field"));
    EXPECT_FALSE(d.ok());
}

TEST(UniverseData, MissingCoverageAndBrokenFiles) {
    std::string gen = minimal_generator();
    // The 14 and 18 are the lengths of the searched texts. Afterwards the only look serves 'hot'
    // alone, and the only terrain preset no longer lists 'none' and 'normal'.
    gen.replace(gen.find(R"("forced": true)"), 14, R"("atmospheres": ["hot"])");
    gen.replace(gen.find(R"("none", "normal", )"), 18, "");
    // The map is cut off after its brace, yet the coverage errors of the generator must still be
    // reported beside the bad JSON.
    const universe_data d = load_universe_data_from_text(gen, "gen.json", "{", "map.json");
    EXPECT_TRUE(has_error(d, "no look preset for atmosphere 'cold'"));
    EXPECT_TRUE(has_error(d, "no terrain preset for atmosphere 'none'"));
    EXPECT_FALSE(has_error(d, "no look preset for atmosphere 'hot'"));
    EXPECT_TRUE(has_error(d, "map.json:1: bad JSON"));

    // Empty lists are well-formed JSON, so these errors have to come from the checks on content.
    const universe_data empty = load_universe_data_from_text(
        R"({ "station_templates": [], "planet_objects": [], "required_minerals": [], "minerals": [],
             "resourse_objects": [], "plants_presets": [], "planet_presets": [] })",
        "gen.json", k_map, "map.json");
    EXPECT_TRUE(has_error(empty, "every system needs a station"));
    EXPECT_TRUE(has_error(empty, "planets need special places"));

    // A folder that does not exist must give errors in the result, not an exception, and exactly
    // two of them.
    const universe_data missing = load_universe_data("/nonexistent-folder");
    EXPECT_EQ(missing.errors.size(), 2u);
}

}  // namespace
