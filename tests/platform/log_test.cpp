/*
 * Sends lines through the log and checks what arrives at a sink callback, a scoped capture and a
 * file. Sink, minimum level and file are settings that outlive a test, so tests that change them
 * reset them before ending. The text helpers cat and printable are checked on their return values
 * alone.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

TEST(Log, CaptureSeesLevelsAndRestoresThePreviousSink) {
    std::vector<std::string> outer;
    set_log_sink([&](log_level, std::string_view line) { outer.emplace_back(line); });
    {
        log_capture capture;
        log_debug("d");
        log_info("loaded 3 items");
        log_warning("w");
        log_error("e: loaded");
        ASSERT_EQ(4u, capture.lines().size());
        EXPECT_EQ(log_level::info, capture.lines()[1].level);
        EXPECT_EQ("loaded 3 items", capture.lines()[1].text);
        // The level is a lower bound: "loaded" occurs in the info and the error line, so debug
        // counts 2 and warning only 1.
        EXPECT_EQ(2, capture.count(log_level::debug, "loaded"));
        EXPECT_EQ(1, capture.count(log_level::warning, "loaded"));
        EXPECT_EQ(2, capture.count(log_level::warning));
    }
    log_info("after");
    // The sink refers to the local vector, so it must be removed before the test returns.
    set_log_sink({});
    EXPECT_EQ(std::vector<std::string>{"after"}, outer);
}

TEST(Log, ControlBytesReachTheSinkEscaped) {
    log_capture capture;
    log_warning("bad name '\x1b[2J\r\x7f' end");
    ASSERT_EQ(1u, capture.lines().size());
    // Each control byte turns into a backslash, an x and two lowercase hex digits.
    EXPECT_EQ("bad name '\\x1b[2J\\x0d\\x7f' end", capture.lines()[0].text);
    EXPECT_EQ("caf\xc3\xa9 \\x09", printable("caf\xc3\xa9 \t"));  // UTF-8 kept, tab escaped
}

TEST(Log, MinimumLevelDropsLines) {
    std::vector<log_level> seen;
    set_log_sink([&](log_level level, std::string_view) { seen.push_back(level); });
    set_log_min_level(log_level::warning);
    log_info("dropped");
    log_error("kept");
    set_log_min_level(log_level::debug);
    set_log_sink({});
    EXPECT_EQ(std::vector<log_level>{log_level::error}, seen);
}

TEST(Log, DefaultSinkAppendsToTheFile) {
    const auto path =
        std::filesystem::temp_directory_path() / ("velmora_log_test_" + std::to_string(::getpid()) + ".txt");
    // The log appends, so a leftover file would add its lines to the expected text.
    std::filesystem::remove(path);
    ASSERT_TRUE(set_log_file(path));
    log_warning("first");
    log_info(cat("second ", 2));
    // An empty path ends file logging and counts as success.
    ASSERT_TRUE(set_log_file({}));
    log_info("not in the file");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ("[warning] first\n[info] second 2\n", text.str());
    std::filesystem::remove(path);
    EXPECT_FALSE(set_log_file("/nonexistent-folder/for/sure/log.txt"));
}

TEST(Log, CatBuildsTextWithoutLocale) {
    enum class colour { red, green };
    // A scoped enum prints as its number, so green gives 1, while a bool prints as a word.
    EXPECT_EQ("a1 -2 0.25 1e+20 x true 1 str view",
              cat("a", 1, ' ', -2, ' ', 0.25f, ' ', 1e20, ' ', 'x', ' ', true, ' ', colour::green, ' ',
                  std::string("str"), ' ', std::string_view("view")));
    EXPECT_EQ("0.1", cat(0.1f));  // shortest form that reads back, not 0.100000001
    EXPECT_EQ("4294967295", cat(4294967295u));
}

}  // namespace
}  // namespace platform
