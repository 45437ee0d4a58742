// Our side of the interop test and of the peer benchmark:
//   save_interop_tool write-rich SAVE JSON   the rich sample and its dump
//   save_interop_tool write-large SAVE       the benchmark's large game
//   save_interop_tool dump SAVE              the game's --dump-save
#include <fstream>
#include <iostream>
#include <string>

#include "save/save_codec.h"
#include "save/save_dump.h"
#include "save_samples.h"

namespace {

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "write-rich" && argc == 4) {
        auto game = save_samples::rich_game();
        std::ofstream json(argv[3], std::ios::binary);
        json << save::dump_save_json(*game);
        return write_bytes(argv[2], save::write_save(*game)) && json ? 0 : 1;
    }
    if (cmd == "write-large" && argc == 3)
        return write_bytes(argv[2], save::write_save(*save_samples::large_game())) ? 0 : 1;
    if (cmd == "dump" && argc == 3) return save::dump_save_command(argv[2], std::cout, std::cerr);
    std::cerr << "usage: save_interop_tool write-rich SAVE JSON | write-large SAVE | dump SAVE\n";
    return 64;
}
