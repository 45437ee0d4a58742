// The shipped language tables: they load cleanly and every language says
// everything the game can ask for.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/log.h"
#include "platform/system.h"
#include "texts/localizator.h"
#include "texts/text_tables.h"

namespace {

// getenv returns null when the variable is unset, and a path must not be built from null. The
// fallback is the working directory, so without the variable the tests have to run from the folder
// that holds data.
std::filesystem::path shipped_data() {
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "data";
}

// Loads the tables once for the whole suite, since the tests read them without changing them.
// GoogleTest calls SetUpTestSuite before the first test and TearDownTestSuite after the last, and
// loaded() may be used only between the two because it dereferences the pointer.
class shipped_texts : public testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::log_capture quiet;
        s_loaded = new text_load_result(load_text_tables(shipped_data()));
    }
    static void TearDownTestSuite() {
        delete s_loaded;
        s_loaded = nullptr;
    }
    static const text_load_result& loaded() { return *s_loaded; }

private:
    static inline text_load_result* s_loaded = nullptr;
};

TEST_F(shipped_texts, load_without_errors_english_first) {
    for (const std::string& e : loaded().errors) ADD_FAILURE() << e;
    // Guards the two index accesses below. The order matters because the first set is the fallback
    // for the others.
    ASSERT_GE(loaded().localisations.size(), 2u);
    EXPECT_EQ(loaded().localisations[0].lang, "en");
    EXPECT_EQ(loaded().localisations[1].lang, "ru");
}

TEST_F(shipped_texts, every_language_is_complete) {
    ASSERT_TRUE(loaded().ok());
    // Turning each gap into its own failure lists them together in one run.
    for (const std::string& gap : check_text_completeness(loaded().localisations)) ADD_FAILURE() << gap;
}

// Each label id resolves in each language to that language's own word.
TEST_F(shipped_texts, every_label_has_a_word_in_every_language) {
    ASSERT_TRUE(loaded().ok());
    const std::size_t count = text_key_count<WorldLabel>();
    for (const Localisation& set : loaded().localisations) {
        platform::log_capture quiet;
        // The language is forced so that the result does not depend on the machine's settings. The
        // next check stops the test if the choice fell back to another set.
        const localizator texts(loaded().localisations, {false, set.lang}, {});
        ASSERT_EQ(texts.cur_lang().lang, set.lang);
        // Has to hold before the loop, which indexes worlds up to count.
        ASSERT_EQ(set.worlds.size(), count) << set.lang;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(texts.GetWorld(static_cast<int>(i)), set.worlds[i]) << set.lang << " label " << i;
        }
    }
}

// Two items or parts with one name cannot be told apart in a list.
TEST_F(shipped_texts, names_are_unique_within_a_table) {
    ASSERT_TRUE(loaded().ok());
    for (const Localisation& set : loaded().localisations) {
        // The member pointer selects which field holds the name, so one lambda serves record types
        // with different fields. The seen set is local to a call, so a name may recur in another
        // table or language.
        const auto unique = [&](const char* table, const auto& records, auto name) {
            std::set<std::string> seen;
            for (const auto& r : records) {
                EXPECT_TRUE(seen.insert(r.*name).second)
                    << set.lang << ": " << table << ": '" << r.*name << "'";
            }
        };
        unique("raw_mats_texts", set.raw_mats_texts, &RawMaterialTexts::item_name);
        unique("player_techs_texts", set.player_techs_texts, &PlayerTechTexts::item_name);
        unique("spaceship_techs_texts", set.spaceship_techs_texts, &SpaceshipTechTexts::item_name);
        unique("base_blocks_texts", set.base_blocks_texts, &BaseBlockBlueprintText::name);
        unique("ship_blocks_texts", set.ship_blocks_texts, &SpaceshipPartText::block_name);
        unique("npc_texts", set.npc_texts, &NPCTypeText::npc_name);
        unique("planet_objects_names", set.planet_objects_names, &PlanetObjectName::name);
    }
}

TEST_F(shipped_texts, voice_clips_are_per_language) {
    ASSERT_TRUE(loaded().ok());
    for (const Localisation& set : loaded().localisations) {
        for (const VoiceLocal& v : set.voice_clips) {
            // The path follows from language and key: em_warning in Russian must be
            // voice/ru/em_warning.wav. This catches an entry copied from another language with its
            // path unchanged.
            EXPECT_EQ(v.clip, platform::cat("voice/", set.lang, "/", text_key_name(v.voice_type), ".wav"));
        }
    }
}

TEST(start_localizator, follows_the_device_language_and_reports_broken_data) {
    platform::log_capture quiet;
    platform::set_preferred_languages_override(std::vector<std::string>{"ru_RU", "en_GB"});
    const localizator_start russian = start_localizator(shipped_data(), {});
    // The override is global, so it is removed before the first ASSERT. A failed ASSERT returns
    // early and would otherwise leave it in place for later tests.
    platform::set_preferred_languages_override(std::nullopt);
    ASSERT_NE(russian.texts, nullptr);
    EXPECT_EQ(russian.texts->cur_lang().lang, "ru");
    EXPECT_EQ(russian.texts->GetWorld(WorldLabel::start_game), "Начать");
    EXPECT_EQ(russian.texts->GetAllert(AlertType::dont_have_money), "Не хватает кредитов.");

    const localizator_start forced = start_localizator(shipped_data(), {false, "en"});
    ASSERT_NE(forced.texts, nullptr);
    EXPECT_EQ(forced.texts->GetWorld(WorldLabel::start_game), "Start");

    // A missing data folder must come back as a null texts pointer and one error, so callers have
    // to check the pointer before use.
    const localizator_start broken = start_localizator(shipped_data() / "no_such_folder", {});
    EXPECT_EQ(broken.texts, nullptr);
    EXPECT_EQ(broken.errors.size(), 1u);
}

}  // namespace
