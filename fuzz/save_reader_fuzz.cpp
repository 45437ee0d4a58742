// libFuzzer target for the save reader: any bytes must give either a graph or
// an error, never a crash, hang or leak; and whatever loads must save and load
// back to the same graph.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "save/save_codec.h"
#include "save/save_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    save::save_read_result r = save::read_save(std::span(data, size));
    if (!r.game) {
        if (r.error.empty()) std::abort();  // a refusal must say why
        return 0;
    }
    const std::string dump = save::dump_save_json(*r.game);
    save::save_read_result again = save::read_save(save::write_save(*r.game));
    if (!again.game || save::dump_save_json(*again.game) != dump) std::abort();
    return 0;
}
