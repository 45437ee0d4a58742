#include "online/generate_id.h"

#include <unistd.h>

#include <stdexcept>

namespace online {
namespace {

unsigned char random_byte() {
    static thread_local unsigned char pool[256];
    static thread_local std::size_t left = 0;
    if (left == 0) {
        // getentropy fills at most 256 bytes a call, the pool at once; the
        // browser build has it too (over the page's crypto), getrandom not.
        if (getentropy(pool, sizeof pool) != 0) throw std::runtime_error("no cryptographic random source");
        left = sizeof pool;
    }
    return pool[--left];
}

}  // namespace

std::string GenerateID(int count) {
    std::string id;
    if (count <= 0) return id;
    id.reserve(static_cast<std::size_t>(count));
    // 248 = 4 * 62: bytes at or above it are drawn again, so every
    // character is equally likely.
    while (id.size() < static_cast<std::size_t>(count)) {
        const unsigned char b = random_byte();
        if (b < 248) id += k_id_alphabet[b % 62];
    }
    return id;
}

bool is_store_id(std::string_view id, std::size_t length) {
    if (length == 0 || id.size() != length) return false;
    for (char c : id)
        if (k_id_alphabet.find(c) == std::string_view::npos) return false;
    return true;
}

}  // namespace online
