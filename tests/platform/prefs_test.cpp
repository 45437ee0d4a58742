/*
 * Checks typed key-value settings kept in a small JSON file, from round trips to damaged files and
 * failed saves. Each test gets its own empty folder, writes the file through a prefs object or as
 * raw text, and then loads it again with a new prefs object, because loading happens in the
 * constructor. Most tests also capture the log, since the number and level of its lines are part
 * of the expected behaviour. Failed saves are produced by a switch that makes atomic writes stop
 * at a chosen step; it is not tied to one prefs object, so it has to be reset.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/data_folder.h"
#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public testing::Test {
protected:
    // The process id and test name keep parallel runs out of each other's folder. Removing it
    // first clears what a crashed run with the same id may have left.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velmora_prefs_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.json";
    }
    void TearDown() override {
        // The switch would otherwise stay on for later tests when a failed assertion leaves a test
        // before its own reset.
        fail_atomic_writes_at(atomic_write_step::none);
        fs::remove_all(dir);
    }
    // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
    // statement, so the whole text is on disk before a prefs object reads it.
    void write_raw(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string read_raw() { return read_file(file).value_or("<missing>"); }

    fs::path dir;
    fs::path file;
};

TEST_F(PrefsTest, RoundTripsEveryType) {
    {
        prefs p(file);
        EXPECT_FALSE(p.has_key("Sens"));
        // 0.1 has no exact binary form and is compared with ==, so the file must hold enough
        // digits to give back the identical float.
        p.set_float("Sens", 0.1f);
        p.set_int("Music", -7);
        p.set_bool("Sounds", true);
        p.set_int("PP", 1);
        p.set_string("name", "Ünïcode \"quoted\"\n");
        p.set_float("max", std::numeric_limits<float>::max());
        ASSERT_TRUE(p.save());
    }
    const prefs q(file);
    EXPECT_TRUE(q.has_key("Sens"));
    EXPECT_EQ(0.1f, q.get_float("Sens"));
    EXPECT_EQ(-7, q.get_int("Music"));
    EXPECT_TRUE(q.get_bool("Sounds"));
    EXPECT_EQ(1, q.get_int("PP"));
    EXPECT_EQ("Ünïcode \"quoted\"\n", q.get_string("name"));
    EXPECT_EQ(std::numeric_limits<float>::max(), q.get_float("max"));
}

TEST_F(PrefsTest, FallbacksForMissingKeysAndOtherTypes) {
    prefs p(file);
    p.set_int("PP", 1);
    p.set_float("Sens", 2.0f);
    EXPECT_EQ(5, p.get_int("missing", 5));
    // Stored values are not converted: an int 1 asked for as a float gives the caller's fallback
    // 0.5, not 1.0.
    EXPECT_EQ(0.5f, p.get_float("PP", 0.5f));  // stored as int, asked as float
    EXPECT_EQ(9, p.get_int("Sens", 9));
    EXPECT_EQ("x", p.get_string("PP", "x"));
    EXPECT_TRUE(p.get_bool("PP", true));
    p.set_string("PP", "now a string");  // a set replaces the type
    EXPECT_EQ("now a string", p.get_string("PP"));
    EXPECT_EQ(0, p.get_int("PP"));
    p.remove("PP");
    EXPECT_FALSE(p.has_key("PP"));
    p.clear();
    EXPECT_FALSE(p.has_key("Sens"));
}

TEST_F(PrefsTest, RefusesNonFiniteFloats) {
    prefs p(file);
    log_capture capture;
    EXPECT_FALSE(p.set_float("Sens", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(p.set_float("Sens", std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(p.has_key("Sens"));
    // One warning for each refused value, naming its key. JSON has no notation for NaN or
    // infinity, so they are stopped at the set and not at the save.
    EXPECT_EQ(2, capture.count(log_level::warning, "Sens"));
}

TEST_F(PrefsTest, BadFilesGiveDefaultsAndOneLogLine) {
    // The null and the padded braces are valid JSON, so a parser alone accepts them. The first is
    // refused for not being an object, the second, about 70 KiB of spaces, for its size.
    const std::string cases[] = {
        "",                                        // empty
        "{\"Sens\": {\"type\": \"float\", \"val",  // cut short
        "[1, 2, 3]",                               // not an object
        "\x89PNG\r\n\x1a\n\xff\xfe garbage",       // binary
        "null",
        "{" + std::string(70 * 1024, ' ') + "}",  // far larger than any preferences file
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        write_raw(text);
        log_capture capture;
        const prefs p(file);
        EXPECT_FALSE(p.has_key("Sens"));
        EXPECT_EQ(1.5f, p.get_float("Sens", 1.5f));
        // The total and the filtered count together pin one line overall, and that line must be a
        // warning naming the file.
        EXPECT_EQ(1u, capture.lines().size());
        EXPECT_EQ(1, capture.count(log_level::warning, "prefs.json"));
    }
}

TEST_F(PrefsTest, FolderInPlaceOfTheFileGivesDefaults) {
    fs::create_directories(file);
    log_capture capture;
    const prefs p(file);
    EXPECT_FALSE(p.has_key("Sens"));
    EXPECT_EQ(1, capture.count(log_level::warning));
}

TEST_F(PrefsTest, MissingFileIsAQuietFirstRun) {
    log_capture capture;
    const prefs p(file);
    EXPECT_FALSE(p.has_key("PP"));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefsTest, UnknownTypesAndBadValuesAreSkipped) {
    // Six entries are bad in different ways: an unknown type, an int out of range, a fraction for
    // an int, a float too large, text for a bool, and a value without its wrapper. The whole
    // number 2 is still a good float. One bad entry must not cost the others.
    write_raw(R"({
      "Sens":   {"type": "float", "value": 0.75},
      "Music":  {"type": "int", "value": 3},
      "colour": {"type": "vector", "value": [1, 2, 3]},
      "big":    {"type": "int", "value": 99999999999},
      "halves": {"type": "int", "value": 1.5},
      "huge":   {"type": "float", "value": 1e300},
      "flag":   {"type": "bool", "value": "yes"},
      "bare":   5,
      "PP":     {"type": "bool", "value": true},
      "whole":  {"type": "float", "value": 2}
    })");
    log_capture capture;
    const prefs p(file);
    EXPECT_EQ(0.75f, p.get_float("Sens"));
    EXPECT_EQ(3, p.get_int("Music"));
    EXPECT_TRUE(p.get_bool("PP"));
    EXPECT_EQ(2.0f, p.get_float("whole"));
    for (const char* key : {"colour", "big", "halves", "huge", "flag", "bare"})
        EXPECT_FALSE(p.has_key(key)) << key;
    EXPECT_EQ(1u, capture.lines().size());
    EXPECT_EQ(1, capture.count(log_level::warning, "skipped 6"));
}

TEST_F(PrefsTest, FailedSaveKeepsTheOldFile) {
    {
        prefs p(file);
        p.set_int("PP", 1);
        ASSERT_TRUE(p.save());
    }
    const std::string before = read_raw();
    for (const auto step : {atomic_write_step::open, atomic_write_step::write, atomic_write_step::sync,
                            atomic_write_step::rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        prefs p(file);
        // Changes a key the old file already holds, so a partly replaced file would show up in the
        // comparison.
        p.set_int("PP", 0);
        p.set_float("Sens", 3.0f);
        fail_atomic_writes_at(step);
        log_capture capture;
        EXPECT_FALSE(p.save());
        EXPECT_EQ(1, capture.count(log_level::error, "prefs.json"));
        // Switched off before the next pass, whose prefs object has to start from the untouched
        // old file. Even a failure at the rename, after the new content was written, must leave
        // that file in place.
        fail_atomic_writes_at(atomic_write_step::none);
        EXPECT_EQ(before, read_raw());
        // Nothing but the file itself is left in the folder.
        EXPECT_EQ(1, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    EXPECT_EQ(1, prefs(file).get_int("PP"));
}

TEST_F(PrefsTest, SaveFailsWhenTheFolderIsGone) {
    // Saving does not create the parent folder; it fails with one error. A prefs object without a
    // path also refuses to save.
    prefs p(dir / "missing" / "prefs.json");
    p.set_int("PP", 1);
    log_capture capture;
    EXPECT_FALSE(p.save());
    EXPECT_EQ(1, capture.count(log_level::error));
    EXPECT_FALSE(prefs().save());
}

}  // namespace
}  // namespace platform
