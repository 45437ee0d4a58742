// One rule for every data file: a repeated key is refused with its file and
// line (never last-wins), as are syntax errors, and every field problem reads
// "file:line: record 'id': field: what".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hud/sound_bank.h"
#include "platform/animation.h"
#include "platform/data_folder.h"
#include "ship/ship_weapons.h"
#include "terrain/terrain_presets.h"
#include "universe/asteroid_templates.h"
#include "universe/system_data.h"

namespace {

// An unreadable file gives an empty text, which the tests catch by asserting on the content before
// they use it.
std::string shipped(const char* relative) {
    return platform::read_file(platform::shipped_data_folder() / relative).value_or("");
}

// Ends each message with a newline, so an empty result means no errors and one message can be
// compared exactly.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Pairs a shipped file with a loader that takes its text, so tests can feed it edited copies
// without touching the disk.
struct data_file {
    const char* path;  // under data/
    std::function<std::vector<std::string>(const std::string& text)> load;
};

// Each loader passes on the bare file name, which the tests rebuild from the part of the path
// after the last slash to match messages.
const data_file k_files[] = {
    {"sounds/sounds.json", [](const std::string& t) { return parse_sound_bank(t, "sounds.json").errors; }},
    {"terrain/terrain_presets.json",
     [](const std::string& t) { return load_terrain_presets_from_text(t, "terrain_presets.json").errors; }},
    {"universe/star_map.json",
     [](const std::string& t) {
         // The map and the generator settings load together. The other one is given as shipped, so
         // errors come from the text under test.
         return load_universe_data_from_text(shipped("universe/system_generator.json"),
                                             "system_generator.json", t, "star_map.json")
             .errors;
     }},
    {"universe/system_generator.json",
     [](const std::string& t) {
         return load_universe_data_from_text(t, "system_generator.json", shipped("universe/star_map.json"),
                                             "star_map.json")
             .errors;
     }},
    {"animations/panels.json",
     [](const std::string& t) { return platform::parse_animation_clips(t, "panels.json").errors; }},
    {"animations/dead_screen.json",
     [](const std::string& t) { return platform::parse_animation_clips(t, "dead_screen.json").errors; }},
    {"ship/weapons.json", [](const std::string& t) { return parse_weapon_looks(t, "weapons.json").errors; }},
    {"universe/asteroids.json",
     [](const std::string& t) { return parse_asteroid_field(t, "asteroids.json").errors; }},
};

// The string_view makes this compare characters, not pointers. A path missing from the table
// throws, so a mistyped row fails loudly.
const data_file& file_of(std::string_view path) {
    for (const data_file& f : k_files)
        if (f.path == path) return f;
    throw std::logic_error("no such data file");
}

int line_at(const std::string& text, std::size_t at) {
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// One edit of a shipped file and the one message it must give. The line is
// where the edit is, or for a missing field the record's own line (its "{").
struct broken_file {
    const char* path;
    const char* from;
    const char* to;
    bool record_line;
    const char* message;  // after "name:line: "
};

// Each of the three files gets an unknown field, a repeated key, a missing field and a bad value.
// The edits that remove a field take its comma too, so the text stays valid JSON and the loader
// reports the field, not the syntax.
const broken_file k_broken[] = {
    {"ship/weapons.json", "\"trail\": 16", "\"trail\": 16, \"glow\": 1", false,
     "record 'bullets/blaster_bolt': glow: unknown field"},
    {"ship/weapons.json", "\"damage\": 20", "\"damage\": 20, \"damage\": 30", false,
     "record 'bullets/blaster_bolt': damage: duplicate key"},
    {"ship/weapons.json", "\"damage\": 20, ", "", true, "record 'bullets/blaster_bolt': damage: missing"},
    {"ship/weapons.json", "\"shoot_time\": 0.2", "\"shoot_time\": 0", false,
     "record 'weapons/blaster': shoot_time: must be from 0.02 to 10"},
    {"universe/asteroids.json", "\"seed\": 11", "\"seed\": 11, \"spin\": 1", false,
     "record 'asteroid_iron': spin: unknown field"},
    {"universe/asteroids.json", "\"health\": 100", "\"health\": 100, \"health\": 1", false,
     "record 'asteroid_iron': health: duplicate key"},
    {"universe/asteroids.json", "\"roughness\": 0.45, ", "", true,
     "record 'asteroid_iron': roughness: missing"},
    {"universe/asteroids.json", "\"radius\": 9", "\"radius\": 900", false,
     "record 'asteroid_iron': radius: must be from 0.5 to 200"},
    {"animations/panels.json", "\"wrap\": \"once\"", "\"wrap\": \"once\", \"loops\": 2", false,
     "record 'open': loops: unknown field"},
    {"animations/panels.json", "\"wrap\": \"once\"", "\"wrap\": \"once\", \"wrap\": \"loop\"", false,
     "record 'open': wrap: duplicate key"},
    {"animations/panels.json", "\"property\": \"scale.x\", ", "", true,
     "record 'open': tracks[0].property: missing"},
    {"animations/panels.json", "[0.25, 1]", "[0.5, 1]", false,
     "record 'open': tracks[0].keys[1]: time 0.5 lies outside the clip (0 to 0.25)"},
};

}  // namespace

// Takes each file through three texts: as shipped, with its first key repeated, and cut in half.
TEST(DataRules, ShippedFilesLoadAndARepeatedKeyIsRefusedWithItsLine) {
    for (const data_file& f : k_files) {
        SCOPED_TRACE(f.path);
        const std::string text = shipped(f.path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(joined(f.load(text)), "");

        // The first key again, on a line of its own at the end of the object.
        const std::size_t open = text.find('"');
        const std::string key = text.substr(open + 1, text.find('"', open + 1) - open - 1);
        const std::size_t close = text.rfind('}');
        const std::string twice = text.substr(0, close) + ",\n\"" + key + "\": null\n}\n";
        // Searches from the end to find the repeated key, not the first one.
        const int line =
            1 + static_cast<int>(std::count(twice.begin(), twice.begin() + twice.rfind(key), '\n'));
        const std::string name = std::string(f.path).substr(std::string(f.path).rfind('/') + 1);
        const std::string errors = joined(f.load(twice));
        // Looks for the message among the errors instead of comparing them all, so further
        // complaints do not fail the test.
        EXPECT_NE(errors.find(name + ":" + std::to_string(line) + ": record '" + key + "': duplicate key"),
                  std::string::npos)
            << errors;

        // Half a file is broken syntax, and its error must still begin with the file name.
        EXPECT_NE(joined(f.load(text.substr(0, text.size() / 2))).find(name + ":"), std::string::npos);
    }
}

// Compares the whole error text, so an edit that causes a second message fails as surely as one
// that causes none.
TEST(DataRules, EachBrokenFieldIsNamedByFileLineRecordAndField) {
    for (const broken_file& b : k_broken) {
        SCOPED_TRACE(std::string(b.path) + ": " + b.message);
        std::string text = shipped(b.path);
        const std::size_t at = text.find(b.from);
        // Fails when the shipped file no longer holds the text to edit, so rows must change along
        // with the data.
        ASSERT_NE(at, std::string::npos);
        // Taken before the replacement, while the offset still fits the text. For a missing field
        // the search runs back to the nearest opening brace.
        const int line = line_at(text, b.record_line ? text.rfind('{', at) : at);
        text.replace(at, std::string_view(b.from).size(), b.to);
        const std::string name = std::string(b.path).substr(std::string(b.path).rfind('/') + 1);
        EXPECT_EQ(joined(file_of(b.path).load(text)),
                  name + ":" + std::to_string(line) + ": " + b.message + "\n");
    }
}

TEST(DataRules, OutOfRangeAndMissingValuesAreRefused) {
    std::string map = shipped("universe/star_map.json");
    const std::size_t at = map.find("\"systems_count\"");
    ASSERT_NE(at, std::string::npos);
    const std::size_t value = map.find_first_of("0123456789", at);
    // Replaces the whole run of digits, so a count of 250 becomes 0 and not 050.
    map.replace(value, map.find_first_not_of("0123456789", value) - value, "0");
    const std::string errors =
        joined(load_universe_data_from_text(shipped("universe/system_generator.json"),
                                            "system_generator.json", map, "star_map.json")
                   .errors);
    EXPECT_NE(errors.find("star_map.json:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("systems_count"), std::string::npos) << errors;

    std::string presets = shipped("terrain/terrain_presets.json");
    const std::size_t height = presets.find("\"terrain_height\"");
    ASSERT_NE(height, std::string::npos);
    // Cuts from the key through the next comma, so the rest stays valid JSON. With
    // "terrain_height": 40, at offset 0 the comma is at 20 and 21 characters go.
    presets.replace(height, presets.find(',', height) + 1 - height, "");
    const std::string missing =
        joined(load_terrain_presets_from_text(presets, "terrain_presets.json").errors);
    // Asks for the missing field by name, so a plain syntax error would not pass.
    EXPECT_NE(missing.find("terrain_height: missing"), std::string::npos) << missing;
}
