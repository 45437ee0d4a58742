/*
 * Checks the JSON loader for animation clips, from text and from disk. Good text must give clips
 * with their tracks, keys and events in file order, and bad text must give a list of errors that
 * name the place of each problem. Any error leaves the clip list empty, so a caller tests ok()
 * before using the clips. The last test loads a data file from the source tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/animation.h"

namespace platform {
namespace {

TEST(animation_load, reads_clips_tracks_keys_and_events) {
    // The three tracks cover the forms a key may take: a [time, value] pair, or an object that can
    // also carry a tangent. They also cover linear, step and flat interpolation.
    const auto r = parse_animation_clips(R"({ "clips": [
        { "name": "open", "length": 2, "wrap": "loop", "speed": 0.5,
          "tracks": [
            { "path": "window", "property": "position.x", "keys": [[0, 0], [1, 10], [2, 0]] },
            { "path": "", "property": "active", "interpolation": "step", "keys": [[0, 1], [1, 0]] },
            { "path": "w", "property": "float", "channel": "alpha", "interpolation": "flat",
              "keys": [ { "time": 0, "value": 0, "out": 3 }, [2, 1] ] } ],
          "events": [ { "time": 1.5, "name": "b" }, { "time": 0.5, "name": "a" } ] } ] })",
                                         "ui.json");
    ASSERT_TRUE(r.ok()) << r.errors.front();
    ASSERT_EQ(r.clips.size(), 1u);
    const animation_clip& c = r.clips[0];
    EXPECT_EQ(c.name, "open");
    EXPECT_EQ(c.wrap, anim_wrap::loop);
    EXPECT_FLOAT_EQ(c.speed, 0.5f);
    ASSERT_EQ(c.tracks.size(), 3u);
    // The curve rises from 0 to 10 in the first second and falls back in the next, so both
    // midpoints give 5.
    EXPECT_FLOAT_EQ(c.tracks[0].values.evaluate(0.5f), 5.0f);  // linear by default
    EXPECT_FLOAT_EQ(c.tracks[0].values.evaluate(1.5f), 5.0f);
    EXPECT_FLOAT_EQ(c.tracks[1].values.evaluate(0.99f), 1.0f);  // step holds
    EXPECT_EQ(c.tracks[2].channel, "alpha");
    // An explicit tangent wins over the track's interpolation: the first key keeps its 3 although
    // the track is flat, while the second key, which gives none, gets 0.
    EXPECT_FLOAT_EQ(c.tracks[2].values.keys()[0].out_tangent, 3.0f);  // given tangent kept
    EXPECT_FLOAT_EQ(c.tracks[2].values.keys()[1].in_tangent, 0.0f);   // flat
    ASSERT_EQ(c.events.size(), 2u);
    EXPECT_EQ(c.events[1].name, "a");  // file order; the player sorts on add

    // The event at 0.5 follows the one at 1.5 in the file, and moves to the front once the player
    // has taken the clip.
    animation_player sorted;
    sorted.add_clip(c);
    EXPECT_EQ(sorted.clip("open")->events[0].name, "a");
}

TEST(animation_load, reports_every_problem_with_line_and_clip) {
    // One broken text with fragments of the messages it must produce. Each fragment is matched as
    // a substring, so a case may leave out the file and line where they do not matter.
    struct bad_case {
        const char* what;
        const char* text;
        std::vector<const char*> expected;  // one entry per error, in order
    };
    const bad_case cases[] = {
        {"syntax", "{ \"clips\": [\n  { \"name\": } ] }", {"f.json:2: bad JSON"}},
        {"root", "[1, 2]", {"f.json:1: the file must hold one JSON object"}},
        {"unknown root key",
         R"({ "clips": [], "clip": 1 })",
         {"f.json:1: record 'clips': clip: unknown field"}},
        {"clip without name", R"({ "clips": [ { "length": 1 } ] })", {"record 'clips[0]': name: missing"}},
        {"several in one clip",
         "{ \"clips\": [\n { \"name\": \"a\", \"length\": 1 },\n { \"name\": \"b\", \"length\": -1, "
         "\"wrap\": "
         "\"bounce\", \"colour\": 2,\n \"tracks\": [ { \"property\": \"size\", \"keys\": [[0, 1]] } ] } ] }",
         {"f.json:3: record 'b': length: must be at least 0",
          "f.json:3: record 'b': wrap: 'bounce' is not a wrap mode",
          "f.json:4: record 'b': tracks[0].property: 'size' is not a property",
          "f.json:3: record 'b': colour: unknown field"}},
        {"keys",
         R"({ "clips": [ { "name": "k", "length": 1, "tracks": [
            { "property": "scale.x", "keys": [[0.5, 1], [2, 1], [0.5], { "time": 0.7, "value": "x" }, [0.2, 0]] } ] } ] })",
         {"record 'k': tracks[0].keys[1]: time 2 lies outside the clip (0 to 1)",
          "record 'k': tracks[0].keys[2]: expected [time, value]",
          "record 'k': tracks[0].keys[3].value: expected a number",
          "record 'k': tracks[0].keys[4]: time 0.2 comes before the previous key"}},
        {"float channel",
         R"({ "clips": [ { "name": "f", "length": 1, "tracks": [
            { "property": "float", "keys": [[0, 1]] }, { "property": "active", "channel": "x", "keys": [[0, 1]] },
            { "property": "scale.x", "keys": [] } ] } ] })",
         {"record 'f': tracks[0].channel: missing",
          "record 'f': tracks[1].channel: belongs only to float tracks",
          "record 'f': tracks[2].keys: expected at least one key"}},
        {"events",
         R"({ "clips": [ { "name": "e", "length": 1, "events": [
            { "time": 3, "name": "late" }, { "time": 0.5 }, { "time": 0.1, "name": "x", "arg": 1 } ] } ] })",
         {"record 'e': events[0].time: 3 lies outside the clip (0 to 1)",
          "record 'e': events[1].name: missing", "record 'e': events[2].arg: unknown field"}},
        {"duplicate",
         R"({ "clips": [ { "name": "d", "length": 1 }, { "name": "d", "length": 2 } ] })",
         {"f.json:1: record 'd': name: given twice"}},
    };
    for (const bad_case& c : cases) {
        const auto r = parse_animation_clips(c.text, "f.json");
        // One bad clip discards the whole file: in the case with several faults, clip a is valid
        // and still must not be returned.
        EXPECT_TRUE(r.clips.empty()) << c.what;
        // The counts have to agree before the loop below, which indexes both lists with the same
        // i.
        ASSERT_EQ(r.errors.size(), c.expected.size())
            << c.what << ": " << (r.errors.empty() ? "" : r.errors[0]);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NE(r.errors[i].find(c.expected[i]), std::string::npos) << c.what << ": " << r.errors[i];
    }
}

TEST(animation_load, shipped_panel_clips_load) {
    // The test needs this variable to find the data directory. The null check must abort the test,
    // since building a std::string from a null pointer is undefined.
    const char* root = std::getenv("VELMORA_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const auto r = load_animation_clips(std::string(root) + "/data/animations/panels.json");
    ASSERT_TRUE(r.ok()) << r.errors.front();
    // A lower bound lets clips be added to the file without touching this test.
    EXPECT_GE(r.clips.size(), 3u);
    // A file that cannot be opened is reported through the result, like bad content.
    EXPECT_FALSE(load_animation_clips("/nonexistent.json").ok());
}

}  // namespace
}  // namespace platform
