/*
 * Exercises the text scripts that replay input: parse_script turns lines of the form "at SECONDS
 * COMMAND" into events sorted by time, or into an error naming the source and line. script_player
 * then takes those events and hands them out through due(), which is called with the current time
 * once per frame. The tests cover the order of events, the exact error texts, and what due()
 * returns when frames are late or repeat a time.
 */
#include "platform/script.h"

#include <gtest/gtest.h>

using platform::parse_script;
using platform::script_event;
using platform::script_player;

TEST(Script, ParsesEveryCommandInTimeOrder) {
    auto r = parse_script(
        "# a comment\n"
        "at 3 hold W 2.5\n"
        "\n"
        "at 1 touch 1 down 0.5 0.6\n"
        "at 1.5 press start/start_game\n"
        "at 1.6 touch 1 up\n"
        "at 2.0 key Z\n"
        "at 5 screenshot out.png\n"
        "at 9 quit\n",
        "s.txt");
    ASSERT_FALSE(r.error) << r.error->message;
    // Seven commands give nine events, because hold and key each expand into a press and a
    // release.
    ASSERT_EQ(r.events.size(), 9u);
    EXPECT_EQ(r.events[0].what, script_event::kind::touch);
    EXPECT_FLOAT_EQ(r.events[0].x, 0.5f);
    EXPECT_EQ(r.events[0].line, 4);
    EXPECT_EQ(r.events[1].name, "start/start_game");
    EXPECT_FALSE(r.events[2].has_position);
    EXPECT_EQ(r.events[3].what, script_event::kind::key_down);
    EXPECT_EQ(r.events[4].what, script_event::kind::key_up);
    EXPECT_EQ(r.events[5].name, "W");       // hold W at 3
    EXPECT_DOUBLE_EQ(r.events[6].at, 5.0);  // screenshot before the release at 5.5
    EXPECT_EQ(r.events[7].what, script_event::kind::key_up);
    EXPECT_DOUBLE_EQ(r.events[7].at, 5.5);
    EXPECT_EQ(r.events[8].what, script_event::kind::quit);
}

TEST(Script, MalformedLinesNameTheirLine) {
    struct bad_case {
        const char* text;
        const char* expected;
    };
    const bad_case cases[] = {
        {"at 1 jump", "s.txt:1: unknown command 'jump'"},
        {"at 1 quit\nwhen 2 quit", "s.txt:2: expected 'at SECONDS COMMAND', got 'when'"},
        {"at -1 quit", "s.txt:1: bad time '-1'"},
        {"at x quit", "s.txt:1: bad time 'x'"},
        {"at 1 hold W", "s.txt:1: usage: at T hold NAME SECONDS"},
        {"at 1 touch 1 down 0.5", "s.txt:1: touch down and move need X Y from 0 to 1"},
        {"at 1 touch 1 down 1.5 0.2", "s.txt:1: touch position must be two numbers from 0 to 1"},
        {"at 1 touch 1 slide 0.5 0.5", "s.txt:1: bad touch phase 'slide' (down, move or up)"},
        {"\n\nat 1 key", "s.txt:3: usage: at T key NAME"},
        {"at 1", "s.txt:1: missing command after the time"},
    };
    for (const auto& c : cases) {
        auto r = parse_script(c.text, "s.txt");
        // Asserted, since the next check reads through r.error.
        ASSERT_TRUE(r.error) << c.text;
        EXPECT_EQ(r.error->message, c.expected);
        EXPECT_TRUE(r.events.empty());
    }
}

TEST(Script, KeyTapIsReleasedOneFrameAfterItsPress) {
    auto r = parse_script("at 1 key Z\nat 1 quit\n", "s.txt");
    script_player player(r.events);
    EXPECT_TRUE(player.due(0.5).empty());
    auto first = player.due(1.0);
    // The tap's release has the same time as its press but is held back, so quit overtakes it.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].what, script_event::kind::key_down);
    EXPECT_EQ(first[1].what, script_event::kind::quit);
    EXPECT_FALSE(player.finished());
    // The same time again: the release waits for another call, not for the clock to advance. A
    // press and release in one frame could cancel out before anything saw the key down.
    auto second = player.due(1.0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].what, script_event::kind::key_up);
    EXPECT_TRUE(player.finished());
}

TEST(Script, LateFrameHandsOutEverythingDueInOrder) {
    auto r = parse_script("at 0.1 press a\nat 0.2 press b\nat 3 press c\n", "s.txt");
    script_player player(r.events);
    // One call jumps past both 0.1 and 0.2, and c at 3 stays queued.
    auto out = player.due(2.0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "a");
    EXPECT_EQ(out[1].name, "b");
}
