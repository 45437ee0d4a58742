#include <ostream>

#include "save/save_codec.h"
#include "save/save_dump.h"
#include "save/save_file.h"

namespace save {

int dump_save_command(const std::string& path, std::ostream& out, std::ostream& err) {
    const file_bytes file = read_file_bytes(path);
    if (!file.exists || !file.error.empty()) {
        err << path << ": " << (file.exists ? file.error : std::string("no such file")) << "\n";
        return 2;
    }
    save_read_result r = read_save(file.bytes);
    if (!r.game) {
        err << path << ": " << r.error << "\n";
        return 2;
    }
    out << dump_save_json(*r.game);
    return 0;
}

}  // namespace save
