/*
 * Exercises the loader for language tables and the check that compares languages with each other.
 * Most tests write a manifest and some JSON files into a temporary folder, run load_text_tables
 * and compare the error list with exact text, including file and line. The expected lists also fix
 * the order of the errors, so a change in reading order shows up here. The last test skips the
 * disk and gives hand-made sets to check_text_completeness.
 */
#include "texts/text_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "text_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// One broken table file and the full list of errors it must cause, in order.
struct malformed_case {
    const char* name;
    const char* file;                 // contents of en/a.json
    std::vector<std::string> errors;  // expected, with "@" standing for the file's path
};

// Makes failure output show the case name instead of the raw bytes of the struct.
void PrintTo(const malformed_case& c, std::ostream* out) {
    *out << c.name;
}

class malformed_tables : public testing::TestWithParam<malformed_case> {};

TEST_P(malformed_tables, report_file_line_and_record) {
    const malformed_case& c = GetParam();
    text_fixture_folder data;
    data.write("languages.json", R"({"languages": ["en"]})");
    data.write("en/a.json", c.file);
    platform::log_capture quiet;
    const text_load_result loaded = load_text_tables(data.root());
    std::vector<std::string> expected;
    // The loop variable is a copy, because the case itself is const. Replacing one character at
    // position 0 swaps the leading "@" for the real path, which differs from run to run.
    for (std::string e : c.errors) expected.push_back(e.replace(0, 1, data.file("en/a.json")));
    EXPECT_EQ(loaded.errors, expected);
    // A load with errors hands out no tables, so a caller cannot go on with half of the data by
    // mistake.
    EXPECT_THAT(loaded.localisations, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    texts, malformed_tables,
    testing::Values(
        malformed_case{"unknown_key",
                       "{\n\"alets\": {\n  \"varp_empty\": \"a\",\n  \"warp_empty\": \"b\"\n}}",
                       {"@:4: record 'alets': warp_empty: unknown AlertType"}},
        malformed_case{"duplicate_key",
                       "{\"alets\": {\n  \"varp_empty\": \"a\",\n  \"varp_empty\": \"b\"\n}}",
                       {"@:3: record 'varp_empty': duplicate key"}},
        malformed_case{"duplicate_table_in_one_file",
                       "{\"alets\": {},\n\"alets\": {}}",
                       {"@:2: record 'alets': duplicate key"}},
        malformed_case{"bad_json_with_line",
                       "{\n\"alets\": {\n  \"varp_empty\": \"a\"\n  \"jet_engine_empty\": \"b\"\n}}",
                       {"@:4: bad JSON: expected ',' or '}' in an object"}},
        malformed_case{"unterminated_string",
                       "{\n\"alets\": {\"varp_empty\": \"a\n}}",
                       {"@:2: bad JSON: unterminated string"}},
        malformed_case{"invalid_utf8",
                       "{\"alets\": {\"varp_empty\": \"\xC3\x28\"}}",
                       {"@:1: bad JSON: invalid UTF-8 in a string"}},
        malformed_case{"unknown_table", "{\n\n\"alerts\": {}}", {"@:3: record 'alerts': unknown table"}},
        malformed_case{"unknown_and_missing_fields",
                       "{\"raw_mats_texts\": {\n\"iron\": {\"item_name\": \"Iron\",\n \"descr\": \"x\"}}}",
                       {"@:2: record 'raw_mats_texts': iron.item_description: missing",
                        "@:3: record 'raw_mats_texts': iron.descr: unknown field"}},
        malformed_case{"wrong_types_and_empty_text",
                       "{\"alets\": {\"varp_empty\": 3,\n\"jet_engine_empty\": \"\"},\n\"worlds\": []}",
                       {"@:1: record 'alets': varp_empty: expected a text",
                        "@:2: record 'alets': jet_engine_empty: empty",
                        "@:3: record 'worlds': expected an object of labels"}},
        malformed_case{"unknown_label_and_npc",
                       "{\"worlds\": {\"strat_game\": \"Start\"},\n\"dialogs\": {\"engineer\": {}}}",
                       {"@:1: record 'worlds': strat_game: unknown WorldLabel",
                        "@:2: record 'dialogs': engineer: unknown NPCType"}},
        malformed_case{
            "clip_outside_sounds",
            "{\"voice_clips\": {\"em_warning\": \"../../etc/passwd\",\n\"toxic_warning\": \"/abs.wav\"}}",
            {"@:1: record 'voice_clips': em_warning: '../../etc/passwd' must be a relative path inside the "
             "sounds folder",
             "@:2: record 'voice_clips': toxic_warning: '/abs.wav' must be a relative path inside the sounds "
             "folder"}},
        malformed_case{"nesting_too_deep",
                       "{\"alets\": "
                       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]"
                       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
                       {"@:1: bad JSON: nesting is too deep"}},
        malformed_case{"not_an_object", "[1, 2]", {"@:1: the file must hold one JSON object"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each language fails in its own way, and no failure may hide the next: a bad record, a table
// repeated across files, truncated JSON and a language without a folder. Errors follow the
// manifest's language order, then the file name.
TEST(text_tables, every_file_and_language_is_checked_in_one_pass) {
    text_fixture_folder data;
    data.write("languages.json", R"({"languages": ["en", "ru", "de"]})");
    data.write("en/a.json", R"({"alets": {"nope": "x"}})");
    data.write("en/b.json", "{\n\"alets\": {}}");  // the same table again, in another file
    data.write("ru/a.json", R"({"alets": {)");
    platform::log_capture quiet;
    const text_load_result loaded = load_text_tables(data.root());
    // The last entry is matched by substring, which leaves the rest of that message open.
    EXPECT_THAT(loaded.errors,
                ElementsAre(data.file("en/a.json") + ":1: record 'alets': nope: unknown AlertType",
                            data.file("en/b.json") + ":2: record 'alets': table already given in " +
                                data.file("en/a.json"),
                            data.file("ru/a.json") + ":1: bad JSON: unexpected end of file",
                            HasSubstr(data.file("de") + ": cannot read the language folder")));
}

TEST(text_tables, manifest_problems) {
    platform::log_capture quiet;
    {
        // The fixture creates the texts folder but no manifest, so the missing file is the sole
        // problem.
        text_fixture_folder data;
        const text_load_result loaded = load_text_tables(data.root());
        EXPECT_THAT(loaded.errors, ElementsAre(data.file("languages.json") + ":1: cannot be read"));
    }
    {
        text_fixture_folder data;
        data.write("languages.json", "{\"languages\": [\"en\", \"EN\", \"en\", 5],\n\"fallback\": \"en\"}");
        // Gives "en" a readable folder, which keeps the expected list down to manifest errors.
        data.write("en/a.json", "{}");
        const text_load_result loaded = load_text_tables(data.root());
        const std::string f = data.file("languages.json");
        EXPECT_THAT(loaded.errors, ElementsAre(f + ":2: record 'languages': fallback: unknown field",
                                               f + ":1: record 'languages': languages[1]: expected a "
                                                   "language code of 2 or 3 lower-case letters",
                                               f + ":1: record 'languages': languages[2]: 'en' listed twice",
                                               f + ":1: record 'languages': languages[3]: expected a "
                                                   "language code of 2 or 3 lower-case letters"));
    }
    {
        text_fixture_folder data;
        // An empty list is valid JSON but still an error, because there would be no language to
        // show.
        data.write("languages.json", R"({"languages": []})");
        const text_load_result loaded = load_text_tables(data.root());
        EXPECT_THAT(loaded.errors, ElementsAre(data.file("languages.json") +
                                               ":1: record 'languages': languages: no language listed"));
    }
}

TEST(text_tables, files_are_read_in_name_order_and_records_keep_their_fields) {
    text_fixture_folder data;
    data.write("languages.json", R"({"languages": ["en"]})");
    data.write("en/b.json",
               R"({"dialogs": {"phone": {"call": "Hello?\nAnyone \"there\"? \u0416\ud83d\ude80"}}})");
    // The description stands before the name on purpose to the test: fields must be matched by key
    // and not by position.
    data.write("en/a.json",
               R"({"ship_blocks_texts": {"cabin_2": {"description": "Roomy.", "block_name": "Hauler"}},
                                "voice_clips": {"em_warning": "voice/en/em_warning.wav"}})");
    // This text is not JSON, so the load would fail if the loader did not skip files of other
    // kinds.
    data.write("en/notes.txt", "not a table");
    platform::log_capture quiet;
    const text_load_result loaded = load_text_tables(data.root());
    ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
    // Both files belong to one language and must end up merged in a single set.
    ASSERT_EQ(loaded.localisations.size(), 1u);
    const Localisation& en = loaded.localisations[0];
    EXPECT_EQ(en.lang, "en");
    ASSERT_EQ(en.ship_blocks_texts.size(), 1u);
    EXPECT_EQ(en.ship_blocks_texts[0].type, ShipBlockType::cabin_2);
    EXPECT_EQ(en.ship_blocks_texts[0].block_name, "Hauler");
    EXPECT_EQ(en.ship_blocks_texts[0].description, "Roomy.");
    ASSERT_EQ(en.voice_clips.size(), 1u);
    EXPECT_EQ(en.voice_clips[0].clip, "voice/en/em_warning.wav");
    ASSERT_EQ(en.dialogs.size(), 1u);
    EXPECT_EQ(en.dialogs[0].npc, NPCType::phone);
    ASSERT_EQ(en.dialogs[0].dialog.size(), 1u);
    EXPECT_EQ(en.dialogs[0].dialog[0].text, "Hello?\nAnyone \"there\"? \xD0\x96\xF0\x9F\x9A\x80");
}

// The English set is the reference and the Russian one starts as a copy, so the differences come
// from the edits below. Many other gaps are reported too, since most tables are empty, so the test
// looks for particular lines and does not compare the whole list.
TEST(text_completeness, reports_gaps_and_placeholder_mismatches) {
    Localisation en;
    en.lang = "en";
    en.worlds.assign(text_key_count<WorldLabel>(), "word");
    en.alets.push_back({AlertType::varp_empty, "Need {count} fuel"});
    en.dialogs.push_back({NPCType::celler, {{"hi", "Hi"}}});
    Localisation ru = en;
    ru.lang = "ru";
    // The placeholder name changes from {count} to {amount}. Code that fills in {count} would
    // leave the Russian text unfilled, so the names must agree between languages.
    ru.alets[0].text = "Нужно {amount} топлива";
    // Two separate faults in one table: the last word is gone, which makes the count one short,
    // and the first is blank, which must be reported as missing under its label name.
    ru.worlds.pop_back();
    ru.worlds[0].clear();
    // Renaming one code must give two reports, hi as missing and hello as unknown to the reference
    // language.
    ru.dialogs[0].dialog[0].code = "hello";
    const std::vector<std::string> gaps = check_text_completeness(std::vector<Localisation>{en, ru});
    const auto has = [&](const std::string& line) {
        return std::find(gaps.begin(), gaps.end(), line) != gaps.end();
    };
    // The reference language is checked for its own gaps as well, not just used to judge the
    // others.
    EXPECT_TRUE(has("en: alets 'cant_fast_move': missing"));
    EXPECT_TRUE(has("ru: alets 'varp_empty': placeholders differ from en (\"Нужно {amount} топлива\")"));
    EXPECT_TRUE(has("ru: raw_mats_texts 'iron': missing"));
    EXPECT_TRUE(has("ru: worlds 'start_game': missing"));
    // The name between the quotes is empty because this message concerns the whole table and not a
    // single label.
    EXPECT_TRUE(has(platform::cat("ru: worlds '': has ", text_key_count<WorldLabel>() - 1,
                                  " words, the screens use ", text_key_count<WorldLabel>())));
    EXPECT_TRUE(has("ru: dialogs 'celler/hi': missing"));
    EXPECT_TRUE(has("ru: dialogs 'celler/hello': not in en, the fallback language"));
    // Confirms that an entry which is present is not reported, so the checks above cannot pass
    // just because everything is listed.
    EXPECT_FALSE(has("en: alets 'varp_empty': missing"));
}

}  // namespace
