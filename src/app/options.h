#pragma once
// Command-line flags of the velmora executable.

#include <optional>
#include <string>
#include <vector>

namespace app {

struct options {
    bool help = false;
    bool headless = false;
    bool fixed_step = false;     // a window steps the fixed game clock (a script implies it)
    bool debug_log = false;      // debug lines too (draw calls per frame)
    std::optional<long> frames;  // stop after this many frames
    std::string data_dir;        // empty: the platform's persistent folder
    std::string screenshot;      // PNG of the last frame
    std::string script;          // timed input script
    std::string dump_save;       // print a save file as JSON and exit
    std::string frame_times;     // CSV of every frame's main-thread milliseconds
    std::string store_url;       // the store server; empty: game.json's, else the local store
    int window_width = 1280;
    int window_height = 720;
};

struct parse_result {
    options opts;
    std::string error;  // empty on success
};

parse_result parse_options(const std::vector<std::string>& args);
const char* usage_text();

}  // namespace app
