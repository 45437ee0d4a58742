// One rule for every data file read with nlohmann-json: a repeated key is
// refused with its file and line (never last-wins), as are syntax errors, and
// the loaders' own checks still name the record and field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hud/sound_bank.h"
#include "platform/animation.h"
#include "platform/data_folder.h"
#include "terrain/terrain_presets.h"
#include "universe/system_data.h"

namespace {

std::string shipped(const char* relative) {
    return platform::read_file(platform::shipped_data_folder() / relative).value_or("");
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

struct data_file {
    const char* path;  // under data/
    std::function<std::vector<std::string>(const std::string& text)> load;
};

const data_file k_files[] = {
    {"sounds/sounds.json", [](const std::string& t) { return parse_sound_bank(t, "sounds.json").errors; }},
    {"terrain/terrain_presets.json",
     [](const std::string& t) { return load_terrain_presets_from_text(t, "terrain_presets.json").errors; }},
    {"universe/star_map.json",
     [](const std::string& t) {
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
};

}  // namespace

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
        const int line =
            1 + static_cast<int>(std::count(twice.begin(), twice.begin() + twice.rfind(key), '\n'));
        const std::string name = std::string(f.path).substr(std::string(f.path).rfind('/') + 1);
        const std::string errors = joined(f.load(twice));
        EXPECT_NE(errors.find(name + ":" + std::to_string(line) + ": record '" + key + "': duplicate key"),
                  std::string::npos)
            << errors;

        EXPECT_NE(joined(f.load(text.substr(0, text.size() / 2))).find(name + ":"), std::string::npos);
    }
}

TEST(DataRules, OutOfRangeAndMissingValuesAreRefused) {
    std::string map = shipped("universe/star_map.json");
    const std::size_t at = map.find("\"systems_count\"");
    ASSERT_NE(at, std::string::npos);
    const std::size_t value = map.find_first_of("0123456789", at);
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
    presets.replace(height, presets.find(',', height) + 1 - height, "");
    const std::string missing =
        joined(load_terrain_presets_from_text(presets, "terrain_presets.json").errors);
    EXPECT_NE(missing.find("terrain_height: missing"), std::string::npos) << missing;
}
