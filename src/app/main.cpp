#include <fstream>
#include <iostream>
#include <sstream>

#include "app/options.h"
#include "platform/script.h"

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
    if (!opts.script.empty()) {
        std::ifstream in(opts.script, std::ios::binary);
        if (!in) {
            std::cerr << "velmora: cannot read script '" << opts.script << "'\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        auto script = platform::parse_script(text.str(), opts.script);
        if (script.error) {
            std::cerr << "velmora: " << script.error->message << "\n";
            return 2;
        }
    }
    return 0;
}
