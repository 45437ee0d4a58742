// The shipped catalogue, its validation on broken copies, and the record
// rules (clone, similarity, free cell).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "items_fixture.h"
#include "platform/data_folder.h"

namespace {

// Reads the file again on each call, so a test can edit its own copy. A failed read is recorded as
// a test failure and an empty string is returned, because a fatal ASSERT cannot be used in a
// function that returns a value.
std::string shipped_text() {
    const auto text = platform::read_file(shipped_catalogue_path());
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// Replaces the first occurrence of `from`; the test fails if it is missing.
std::string edit(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // This check does not stop the function, so the test below is still needed: replace with npos
    // as its position would throw std::out_of_range.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

int line_of(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    return at == std::string::npos ? 0
                                   : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// A substring is enough and other errors may stand beside it, so a case need not quote a whole
// diagnostic or be the cause of a single error.
bool has_error(const std::vector<std::string>& errors, const std::string& part) {
    return std::any_of(errors.begin(), errors.end(),
                       [&](const std::string& e) { return e.find(part) != e.npos; });
}

}  // namespace

TEST(ShippedCatalogue, LoadsWithoutErrors) {
    const auto r = load_catalogue(shipped_catalogue_path());
    // Reports each diagnostic as a failure of its own, so one run shows them all.
    for (const auto& e : r.errors) ADD_FAILURE() << e;
    EXPECT_GE(r.catalogue.blueprints_player_tech.size(), 3u);
    EXPECT_GT(r.catalogue.blueprints_raw_material.size(), 6u);
}

TEST(ShippedCatalogue, EveryItemHasATextInEveryLanguage) {
    // Names come from the language tables; the catalogue adds no type they lack.
    const item_catalogue& c = shipped_catalogue();
    // Only the sizes are compared. Together with the loader's refusal of repeated and missing
    // records this ties the tables to the enums: a new enum name needs a new record.
    EXPECT_EQ(c.raw_materials_datas.size(), save_enum<RawMaterialType>::names.size());
    EXPECT_EQ(c.player_techs_datas.size(), save_enum<PlayerTechType>::names.size());
    EXPECT_EQ(c.spaceship_techs_datas.size(), save_enum<SpaceshipTechType>::names.size());
}

// One row is one edit of the shipped text. The from text must match the shipped JSON to the
// character, spacing included, and its first occurrence must lie in the record meant, so
// reformatting or reordering the catalogue can require changes here.
struct broken_case {
    const char* name;
    const char* from;
    const char* to;
    const char* expected;     // part of the diagnostic
    const char* line_marker;  // text on the line the diagnostic names; null for file-level problems
};

class BrokenCatalogue : public ::testing::TestWithParam<broken_case> {};

TEST_P(BrokenCatalogue, IsRefusedWithTheFileTheRecordAndTheField) {
    const broken_case& c = GetParam();
    // Line numbers are later taken from this edited text, since that is what the parser sees.
    const std::string text = edit(shipped_text(), c.from, c.to);
    const auto r = parse_catalogue(text, "items/catalogue.json");
    // Fatal, because the messages below read errors.front(), which needs a non-empty list.
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(has_error(r.errors, c.expected)) << r.errors.front();
    if (c.line_marker) {
        const std::string prefix =
            "items/catalogue.json:" + std::to_string(line_of(text, c.line_marker)) + ":";
        EXPECT_TRUE(has_error(r.errors, prefix + " record")) << prefix << " / " << r.errors.front();
    }
}

// The name field becomes part of the GoogleTest name, so it must be unique and made of letters,
// digits and underscores. In value_twice the carbon record turns into a second beryllium one; its
// longer marker, with the icon shape, tells the edited line from the other beryllium record. Rows
// with a null marker cover problems that belong to no single record, such as a missing record or
// unparsable JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenCatalogue,
    ::testing::Values(
        broken_case{
            "missing_value",
            R"({"material_type": "iron", "ico": {"shape": "ore", "color": "#7d7f86", "accent": "#c9a48a"}, "cost": 5, "is_item": false},)",
            "", "raw_materials_datas: no record for 'iron'", nullptr},
        broken_case{"value_twice", R"("material_type": "carbon")", R"("material_type": "beryllium")",
                    "record 'raw_materials_datas/beryllium': listed twice",
                    R"("material_type": "beryllium", "ico": {"shape": "ore")"},
        broken_case{
            "fuel_rate_zero",
            R"("moution_module", "ico": {"shape": "boots", "color": "#d0d6de", "accent": "#5ab8ff"}, "can_uninstall": false, "fuel": "carbon", "procent_per_fuel": 20)",
            R"("moution_module", "ico": {"shape": "boots", "color": "#d0d6de", "accent": "#5ab8ff"}, "can_uninstall": false, "fuel": "carbon", "procent_per_fuel": 0)",
            "record 'player_techs_datas/moution_module': procent_per_fuel: must be above 0",
            R"("tech_type": "moution_module")"},
        broken_case{"material_twice",
                    R"([{"material": "iron", "count": 2}, {"material": "carbon", "count": 1}])",
                    R"([{"material": "iron", "count": 2}, {"material": "iron", "count": 1}])",
                    "record 'blueprints_raw_material/steel': ingredients[1]: material 'iron' listed twice",
                    R"({"target_item": "steel")"},
        broken_case{
            "unknown_field", R"("cost": 3, "is_item": false)", R"("cost": 3, "is_item": false, "weight": 2)",
            "record 'raw_materials_datas/carbon': weight: unknown field", R"("material_type": "carbon")"},
        broken_case{"bad_enum_name", R"("fuel": "jet_fuel")", R"("fuel": "kerosene")",
                    "record 'spaceship_techs_datas/jet_engine': fuel: 'kerosene' is not a RawMaterialType",
                    R"("tech_type": "jet_engine")"},
        broken_case{"bad_shape", R"({"shape": "gas", "color": "#8fd3ff")",
                    R"({"shape": "cloud", "color": "#8fd3ff")",
                    "record 'raw_materials_datas/oxygen': ico.shape: unknown shape 'cloud'",
                    R"("material_type": "oxygen")"},
        broken_case{"same_icon", R"({"shape": "gas", "color": "#8fd3ff", "accent": "#ffffff"})",
                    R"({"shape": "gas", "color": "#f4f7ff", "accent": "#7aa8ff"})",
                    "ico: same icon as 'raw_materials_datas/oxygen'", R"("material_type": "hydrogen")"},
        broken_case{"weapon_without_template", R"(, "weapon_obj": "weapons/blaster")", "",
                    "record 'spaceship_techs_datas/blaster': weapon_obj: a weapon needs its object template",
                    R"("tech_type": "blaster")"},
        broken_case{"bad_colour", R"("color": "#3b3b40")", R"("color": "grey")",
                    "record 'raw_materials_datas/carbon': ico.color: expected \"#rrggbb\"",
                    R"("material_type": "carbon")"},
        broken_case{"negative_cost", R"("cost": 14, "is_item": false)", R"("cost": -14, "is_item": false)",
                    "record 'raw_materials_datas/beryllium': cost: must be at least 0",
                    R"("material_type": "beryllium")"},
        broken_case{"bad_json", R"("raw_materials_datas": [)", R"("raw_materials_datas": [[)", "bad JSON",
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenCatalogue, TooFewMadeGoodsForTheShops) {
    std::string text = shipped_text();
    // Leave three made goods.
    int kept = 0;
    // Searching on from at + 1 passes over the entry just kept or changed, so the loop ends at the
    // last match.
    for (std::size_t at = text.find(R"("is_item": true)"); at != std::string::npos;
         at = text.find(R"("is_item": true)", at + 1)) {
        // 15 is the length of the text searched for. The first three matches stay and the fourth
        // and later become false, which leaves one fewer than the required four.
        if (++kept > 3) text.replace(at, 15, R"("is_item": false)");
    }
    const auto r = parse_catalogue(text, "c.json");
    EXPECT_TRUE(has_error(r.errors,
                          "c.json: raw_materials_datas: 3 made goods (is_item true); shops need at least 4"))
        << (r.errors.empty() ? "" : r.errors.front());
}

TEST(BrokenCatalogue, EveryProblemIsCollectedInOnePass) {
    std::string text = edit(shipped_text(), R"("fuel": "jet_fuel")", R"("fuel": "kerosene")");
    text = edit(text, R"("cost": 3, "is_item": false)", R"("cost": 3, "is_item": false, "weight": 2)");
    text = edit(text, R"({"shape": "gas", "color": "#8fd3ff")", R"({"shape": "cloud", "color": "#8fd3ff")");
    const auto r = parse_catalogue(text, "c.json");
    // Three edits give exactly three errors: the first problem does not end the pass, and none of
    // them is reported twice.
    EXPECT_EQ(r.errors.size(), 3u);
    const auto missing = load_catalogue("/nonexistent/catalogue.json");
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], "/nonexistent/catalogue.json:1: cannot be read");
}

// --- lookups and record rules ----------------------------------------------------

TEST(CatalogueLookups, TheEarlierOfTwoRecordsWins) {
    item_catalogue c;
    // Filled by hand because the parser refuses a type listed twice. The costs 5 and 99 show which
    // record a lookup returned.
    c.raw_materials_datas = {{RawMaterialType::iron, {}, 5, false}, {RawMaterialType::iron, {}, 99, true}};
    ASSERT_NE(c.GetRawMaterialData(RawMaterialType::iron), nullptr);
    EXPECT_EQ(c.GetRawMaterialData(RawMaterialType::iron)->cost, 5);
    EXPECT_EQ(c.GetRawMaterialData(RawMaterialType::gold), nullptr);
    EXPECT_EQ(c.price({item_kind::raw_material, std::int32_t(RawMaterialType::iron)}), 5);
    // With no tech records the price is an empty optional, which a caller can tell from a price of
    // 0.
    EXPECT_FALSE(c.price({item_kind::player_tech, 1}).has_value());
}

TEST(RecordRules, CloneCarriesTheTypeOnly) {
    auto t = std::make_shared<ToolTech>();
    // Every field gets a value other than the one expected in the clone, so a field copied by
    // mistake would show.
    t->tech_type = ToolTechType::laser;
    t->energy = 50;
    t->instaled = true;
    t->count = 3;
    t->addres = 4;
    t->shoot_lengh = 100;
    t->damage = 1;
    const auto clone = CreateCloneItem(t.get());
    // The kind must be known before the static_cast below, which is undefined on a record of
    // another type.
    ASSERT_EQ(clone->kind(), save_kind::ToolTech);
    const auto& c = static_cast<const ToolTech&>(*clone);
    EXPECT_EQ(c.tech_type, ToolTechType::laser);
    EXPECT_EQ(c.energy, 0.0f);
    EXPECT_FALSE(c.instaled);
    // A clone starts with count 0 and cell -1, so whoever puts it in a list has to set both.
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.addres, -1);
    EXPECT_EQ(c.shoot_lengh, 0.0f);
    EXPECT_EQ(c.damage, 0);

    // A plain Item has no concrete type to rebuild, so the answer is null, as it is for null
    // input.
    Item bare;
    EXPECT_EQ(CreateCloneItem(&bare), nullptr);
    EXPECT_EQ(CreateCloneItem(nullptr), nullptr);
}

TEST(RecordRules, Similarity) {
    const auto iron = raw(RawMaterialType::iron, 3);
    const auto gold = raw(RawMaterialType::gold, 3);
    const auto shield_in = tech<PlayerTech>(PlayerTechType::shield, 1, 0, true, 80);
    const auto shield_out = tech<PlayerTech>(PlayerTechType::shield, 2, 5, false, 0);
    const auto ship_blaster = tech<SpaceshipTech>(SpaceshipTechType::blaster);
    const auto tool_crafter = tech<ToolTech>(ToolTechType::crafter);  // same number as blaster
    EXPECT_FALSE(is_simular(*iron, *gold));
    // Count, cell, installed flag and energy all differ here; kind and type alone decide.
    EXPECT_TRUE(is_simular(*shield_in, *shield_out));
    EXPECT_FALSE(is_simular(*ship_blaster, *tool_crafter));
    const std::vector<std::shared_ptr<Item>> list{gold, shield_out, iron};
    // The probe is a separate object with another count, yet the result is the listed record
    // itself, not a copy.
    EXPECT_EQ(FindSimularItem(list, *raw(RawMaterialType::iron, 1)), iron);
    EXPECT_EQ(FindSimularItem(list, *ship_blaster), nullptr);
}

TEST(RecordRules, FindEmptyCell) {
    std::vector<std::shared_ptr<Item>> list{
        raw(RawMaterialType::iron, 1, 0), raw(RawMaterialType::gold, 1, 1), raw(RawMaterialType::salt, 1, 3)};
    // Cells 0, 1 and 3 are used, so the gap at 2 is found before the end of the list.
    EXPECT_EQ(FindEmptyCell(list, 10), 2);
    // The limit is exclusive: with 2 cells only 0 and 1 exist, both used, so the answer is -1
    // although cell 2 is free.
    EXPECT_EQ(FindEmptyCell(list, 2), -1);
    EXPECT_EQ(FindEmptyCell({}, 0), -1);
}
