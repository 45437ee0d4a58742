#include <fstream>
#include <iostream>
#include <sstream>

#include "app/options.h"
#include "app/start_screen.h"
#include "core/save_dump.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {

constexpr int k_game_frame_rate = 30;

std::optional<std::vector<platform::script_event>> load_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "velmora: cannot read script '" << path << "'\n";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto script = platform::parse_script(text.str(), path);
    if (script.error) {
        std::cerr << "velmora: " << script.error->message << "\n";
        return std::nullopt;
    }
    return std::move(script.events);
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "velmora: " << parsed.error << "\n" << app::usage_text();
        return 2;
    }
    const app::options& opts = parsed.opts;
    if (opts.help) {
        std::cout << app::usage_text();
        return 0;
    }
    if (!opts.dump_save.empty()) return core::dump_save_command(opts.dump_save, std::cout, std::cerr);

    platform::run_limits limits;
    limits.frames = opts.frames;
    limits.final_screenshot = opts.screenshot;
    if (!opts.script.empty()) {
        auto events = load_script(opts.script);
        if (!events) return 2;
        limits.script = std::move(*events);
    }
    if (!opts.data_dir.empty() && !platform::set_data_folder(opts.data_dir)) {
        std::cerr << "velmora: cannot use the data folder '" << opts.data_dir << "'\n";
        return 2;
    }

    platform::set_target_frame_rate(k_game_frame_rate);
    platform::engine_config cfg;
    cfg.headless = opts.headless;
    cfg.width = opts.window_width;
    cfg.height = opts.window_height;
    std::string error;
    auto engine = platform::engine::create(cfg, &error);
    if (!engine) {
        std::cerr << "velmora: " << error << "\n";
        return 1;
    }

    app::start_screen start(*engine);
    engine->set_ui([&] { start.draw([] { platform::log_info("start pressed"); }); });
    return engine->run(limits);
}
