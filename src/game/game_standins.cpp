#include "game/game_standins.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace {

std::uint32_t next(std::uint32_t& s) {
    // xorshift32; a zero state would stick at zero.
    if (s == 0) s = 0x9e3779b9u;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace

std::string GenerateID(int length, std::uint32_t& rng) {
    static constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    for (int i = 0; i < length; ++i) id += k_alphabet[next(rng) % 62];
    return id;
}

std::uint32_t fresh_id_seed() {
    // The OS's entropy, mixed with the clock where a platform's random_device
    // is deterministic: every install must make its own ids.
    std::random_device device;
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::uint32_t s = device() ^ static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(ticks >> 32);
    return s ? s : 0x9e3779b9u;
}
