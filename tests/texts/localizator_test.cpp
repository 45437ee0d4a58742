/*
 * Covers how the text lookup picks a language and what it answers when an entry is absent. Most
 * tests build small Localisation sets in memory and pass them to a localizator with a language
 * setting and a list of device preferences. The last one goes through load_text_tables with a
 * folder on disk, to show that a partly translated language still works. The order of the sets
 * matters, since the first one serves as the fallback. Log captures are created before the
 * localizator so that messages from its construction are caught.
 */
#include "texts/localizator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "text_fixture.h"
#include "texts/text_tables.h"

namespace {

Localisation set_with_alert(std::string lang, AlertType type, std::string text) {
    Localisation set;
    set.lang = std::move(lang);
    set.alets.push_back({type, std::move(text)});
    return set;
}

// Each alert text equals its language code, so a result shows which set it came from. English
// comes first because the choice tests expect the first set as the fallback.
std::vector<Localisation> en_ru() {
    return {set_with_alert("en", AlertType::varp_empty, "en"),
            set_with_alert("ru", AlertType::varp_empty, "ru")};
}

// One row of the language choice table. A default setting leaves the choice to the preferred list,
// while {false, "xx"} forces that language.
struct choice_case {
    const char* name;
    language_setting setting;
    std::vector<std::string> preferred;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const choice_case& c, std::ostream* out) {
    *out << c.name;
}

class language_choice : public testing::TestWithParam<choice_case> {};

TEST_P(language_choice, picks_the_table_set) {
    const choice_case& c = GetParam();
    platform::log_capture quiet;
    const localizator texts(en_ru(), c.setting, c.preferred);
    EXPECT_EQ(texts.cur_lang().lang, c.expected);
}

// Codes match by their language part, ignoring case and accepting either separator, so both
// "ru-RU" and "RU_ru" select "ru". Unusable codes such as "" and "1x" are passed over and the
// search goes on. A forced language without a table gives the first set, even if the device
// prefers another supported one: forced "de" with device "ru" gives "en". The lambda turns the
// case name into the test name, so names must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(texts, language_choice,
                         testing::Values(choice_case{"region_code", {}, {"ru-RU"}, "ru"},
                                         choice_case{"first_supported_preference", {}, {"de", "ru"}, "ru"},
                                         choice_case{"preference_order_wins", {}, {"en", "ru"}, "en"},
                                         choice_case{"unsupported_falls_back_to_first", {}, {"de"}, "en"},
                                         choice_case{"no_preferences", {}, {}, "en"},
                                         choice_case{"garbage_codes_skipped", {}, {"", "1x", "RU_ru"}, "ru"},
                                         choice_case{"forced_wins_over_device", {false, "en"}, {"ru"}, "en"},
                                         choice_case{"forced_russian", {false, "ru"}, {"en"}, "ru"},
                                         choice_case{
                                             "forced_unsupported_is_fallback", {false, "de"}, {"ru"}, "en"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(localizator, later_set_of_a_language_wins_and_earlier_record_wins) {
    std::vector<Localisation> sets = en_ru();
    Localisation second_ru = set_with_alert("ru", AlertType::varp_empty, "ru second");
    second_ru.alets.push_back({AlertType::varp_empty, "ru second, duplicate"});
    sets.push_back(std::move(second_ru));
    platform::log_capture quiet;
    const localizator texts(std::move(sets), {}, std::vector<std::string>{"ru"});
    // Two rules meet here. The third set replaces the earlier Russian one, and inside it the first
    // record for a key beats the duplicate after it.
    EXPECT_EQ(texts.GetAllert(AlertType::varp_empty), "ru second");
}

TEST(localizator, fixed_words_for_missing_entries) {
    platform::log_capture quiet;
    // A single set with no entries leaves nothing to fall back to, so each getter has to show its
    // own fixed answer.
    const localizator texts({Localisation{}}, {}, std::vector<std::string>{});
    EXPECT_EQ(texts.GetAllert(AlertType::dont_have_money), "ERROR");
    EXPECT_EQ(texts.GetPlaceInfoTexts(PlaceInfoType::planet), "ERROR");
    EXPECT_EQ(texts.GetAtmosphereName(AtmosphereType::toxic), "ERROR");
    EXPECT_EQ(texts.GetNPCName(NPCType::celler), "NPC");
    EXPECT_EQ(texts.GetDialogText(NPCType::celler, "greeting"), "Dialog");
    EXPECT_EQ(texts.GetPlanetObjectText(PlanetObjectType::obelisk), "PlanetObject");
    EXPECT_EQ(texts.GetResourceObjectText(ResourseObjectType::gas_flower), "ResourceObject");
    EXPECT_EQ(texts.GetWorld(WorldLabel::settings), "ERROR");
    // Ids arrive as plain integers, so a negative one must be handled like a missing word and not
    // used as an index.
    EXPECT_EQ(texts.GetWorld(-1), "ERROR");
    // A missing clip is an empty string instead of a visible word, because the value is a file
    // path and not text for the screen.
    EXPECT_EQ(texts.GetVoiceClip(VoiceType::em_warning), "");
    // These getters hand out a pointer to a whole record, so a missing entry is null and callers
    // have to test for it before reading fields.
    EXPECT_EQ(texts.GetRawMaterialTexts(RawMaterialType::iron), nullptr);
    EXPECT_EQ(texts.GetTaskText(StoryTaskType::build_base), nullptr);
    EXPECT_EQ(texts.GetShipBlockText(ShipBlockType::wing_small_4), nullptr);
}

TEST(localizator, no_table_sets_is_logged_and_still_answers) {
    platform::log_capture log;
    const localizator texts({}, {}, std::vector<std::string>{"ru"});
    // The empty list is reported exactly once as an error, yet the object stays usable and names
    // "en" as its language.
    EXPECT_EQ(log.count(platform::log_level::error, "no language tables"), 1);
    EXPECT_EQ(texts.cur_lang().lang, "en");
    EXPECT_EQ(texts.GetAllert(AlertType::varp_empty), "ERROR");
}

TEST(localizator, dialog_lines_search_every_group_of_the_npc_exactly) {
    Localisation set;
    set.lang = "en";
    // The engineer's lines are split over two groups with another character's group between them.
    // "hello" occurs in both, so the first must win, and "deal" also exists for the trader, whose
    // line must not leak through.
    set.dialogs.push_back({NPCType::enginer, {{"hello", "Hi."}, {"bye", "Bye."}}});
    set.dialogs.push_back({NPCType::celler, {{"deal", "Deal, from the trader."}}});
    set.dialogs.push_back({NPCType::enginer, {{"deal", "Deal."}, {"hello", "Second hello."}}});
    platform::log_capture quiet;
    const localizator texts({set}, {}, std::vector<std::string>{});
    EXPECT_EQ(texts.GetDialogText(NPCType::enginer, "hello"), "Hi.");
    EXPECT_EQ(texts.GetDialogText(NPCType::enginer, "deal"), "Deal.");  // only the second group has it
    // Line codes are compared with case, so "Hello" does not find "hello".
    EXPECT_EQ(texts.GetDialogText(NPCType::enginer, "Hello"), "Dialog");
    EXPECT_EQ(texts.GetDialogText(NPCType::enginer, "missing"), "Dialog");
    EXPECT_EQ(texts.GetDialogText(NPCType::phone, "hello"), "Dialog");
}

TEST(localizator, label_reads_its_word_again_on_every_enable) {
    Localisation set;
    set.lang = "en";
    set.worlds = {"Start", "Privacy policy"};
    platform::log_capture quiet;
    const localizator texts({set}, {}, std::vector<std::string>{});
    // The id is an index into worlds, so 1 selects "Privacy policy".
    get_my_text label{.my_id = 1, .text = {}};
    label.OnEnable(texts);
    EXPECT_EQ(label.text, "Privacy policy");
    // Overwriting the text shows that OnEnable looks the word up again and does not keep what is
    // already there.
    label.text = "stale";
    label.OnEnable(texts);
    EXPECT_EQ(label.text, "Privacy policy");
    label.my_id = 7;  // outside the table
    label.OnEnable(texts);
    EXPECT_EQ(label.text, "ERROR");
}

// A Russian table set that lacks some keys shows the English ones.
TEST(localizator, missing_russian_keys_fall_back_to_english) {
    text_fixture_folder data;
    // English is listed first, which makes it the language that fills the gaps.
    data.write("languages.json", R"({"languages": ["en", "ru"]})");
    data.write("en/texts.json", R"({
      "alets": {"varp_empty": "Not enough warp fuel.", "dont_have_money": "Not enough credits."},
      "worlds": {"start_game": "Start", "settings": "Settings"},
      "npc_texts": {"celler": "Trader"},
      "dialogs": {"celler": {"greeting": "What do you need?", "farewell": "Come back."}},
      "raw_mats_texts": {"iron": {"item_name": "Iron", "item_description": "Common metal."}}
    })");
    data.write("ru/texts.json", R"({
      "alets": {"varp_empty": "Не хватает варп-топлива."},
      "worlds": {"start_game": "Начать"},
      "dialogs": {"celler": {"greeting": "Что нужно?"}}
    })");
    platform::log_capture log;
    text_load_result loaded = load_text_tables(data.root());
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty error list.
    ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
    // Gaps in a translation are warnings and not errors. If they were errors, ok() would be false
    // and the game would have no tables.
    EXPECT_GT(log.count(platform::log_level::warning, "ru: alets 'dont_have_money': missing"), 0);

    const localizator texts(std::move(loaded.localisations), {}, std::vector<std::string>{"ru"});
    ASSERT_EQ(texts.cur_lang().lang, "ru");
    EXPECT_EQ(texts.GetAllert(AlertType::varp_empty), "Не хватает варп-топлива.");
    EXPECT_EQ(texts.GetAllert(AlertType::dont_have_money), "Not enough credits.");
    EXPECT_EQ(texts.GetAllert(AlertType::cant_fast_move), "ERROR");  // in no language
    EXPECT_EQ(texts.GetWorld(WorldLabel::start_game), "Начать");
    EXPECT_EQ(texts.GetWorld(WorldLabel::settings), "Settings");
    EXPECT_EQ(texts.GetNPCName(NPCType::celler), "Trader");
    EXPECT_EQ(texts.GetDialogText(NPCType::celler, "greeting"), "Что нужно?");
    // The fallback works per dialog line: the trader has a Russian group, but this code is absent
    // from it, so the English line is used.
    EXPECT_EQ(texts.GetDialogText(NPCType::celler, "farewell"), "Come back.");
    const RawMaterialTexts* iron = texts.GetRawMaterialTexts(RawMaterialType::iron);
    // The null check has to stop the test, since the next line dereferences the pointer.
    ASSERT_NE(iron, nullptr);
    EXPECT_EQ(iron->item_name, "Iron");
}

}  // namespace
