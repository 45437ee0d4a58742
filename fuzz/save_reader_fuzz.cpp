// libFuzzer target for the save reader: any bytes must give either a graph or
// an error, never a crash, hang or leak; and whatever loads must save and load
// back to the same graph.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/save_codec.h"
#include "core/save_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::save_read_result r = core::read_save(std::span(data, size));
    if (!r.game) {
        if (r.error.empty()) std::abort();  // a refusal must say why
        return 0;
    }
    const std::string dump = core::dump_save_json(*r.game);
    core::save_read_result again = core::read_save(core::write_save(*r.game));
    if (!again.game || core::dump_save_json(*again.game) != dump) std::abort();
    return 0;
}
