/*
 * Reads a save file, decodes it and prints its graph as JSON, turning the first step that fails
 * into one line on err and an exit code.
 */
#include <ostream>

#include "platform/log.h"
#include "save/save_codec.h"
#include "save/save_dump.h"
#include "save/save_file.h"

namespace save {

int dump_save_command(const std::string& path, std::ostream& out, std::ostream& err) {
    const file_bytes file = read_file_bytes(path);
    if (!file.exists || !file.error.empty()) {
        err << platform::printable(path) << ": "
            << platform::printable(file.exists ? file.error : std::string("no such file")) << "\n";
        return 2;
    }
    save_read_result r = read_save(file.bytes);
    if (!r.game) {
        err << platform::printable(path) << ": " << platform::printable(r.error) << "\n";
        return 2;
    }
    // The flush pushes buffered text out now, so a failed write shows in the stream state tested
    // below.
    out << dump_save_json(*r.game) << std::flush;
    if (!out) {
        err << "cannot write the dump of " << platform::printable(path) << "\n";
        return 3;
    }
    return 0;
}

}  // namespace save
