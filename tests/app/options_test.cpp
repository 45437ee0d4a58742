/*
 * Pins the command-line parser from both sides: one argument list that sets many flags together,
 * and a table of bad lists with the exact message expected. An empty error text means the parse
 * succeeded.
 */
#include "app/options.h"

#include <gtest/gtest.h>

TEST(Options, ReadsEveryFlag) {
    auto r = app::parse_options({"--headless", "--frames", "300", "--data-dir", "/tmp/v", "--screenshot",
                                 "a.png", "--script", "s.txt", "--window", "540x960", "--frame-times",
                                 "t.csv", "--debug-log", "--store", "http://127.0.0.1:8787"});
    // Checked first and fatally, since the fields below mean little after a failed parse.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.opts.headless);
    EXPECT_EQ(r.opts.frames, 300);
    EXPECT_EQ(r.opts.data_dir, "/tmp/v");
    EXPECT_EQ(r.opts.screenshot, "a.png");
    EXPECT_EQ(r.opts.script, "s.txt");
    EXPECT_EQ(r.opts.window_width, 540);
    EXPECT_EQ(r.opts.window_height, 960);
    EXPECT_EQ(r.opts.frame_times, "t.csv");
    EXPECT_TRUE(r.opts.debug_log);
    EXPECT_EQ(r.opts.store_url, "http://127.0.0.1:8787");
}

TEST(Options, RejectsBadInputWithAReason) {
    // Messages are compared whole, so rewording one breaks its row. The value 12x shows that
    // trailing characters are refused, and 10x10 is well formed but under the minimum of 160.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames needs a whole number of frames, got '-3'"},
        {{"--frames", "12x"}, "--frames needs a whole number of frames, got '12x'"},
        {{"--window", "540"}, "--window needs WIDTHxHEIGHT between 160 and 8192, got '540'"},
        {{"--window", "10x10"}, "--window needs WIDTHxHEIGHT between 160 and 8192, got '10x10'"},
        {{"--frame-times"}, "--frame-times needs a value"},
        {{"--fly"}, "unknown option '--fly'"},
        {{"--store", "ftp://x"}, "--store needs an http:// or https:// address, got 'ftp://x'"},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(app::parse_options(args).error, expected);
}
