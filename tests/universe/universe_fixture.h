#pragma once
// Shared test data: the shipped universe data, loaded once, and a stable
// text hash for golden checks.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "universe/system_data.h"

inline const universe_data& shipped_universe() {
    static const universe_data data = load_universe_data(universe_data_folder());
    return data;
}

// FNV-1a, 64 bits: stable on every platform, enough to pin a long text.
class golden_hash {
public:
    void add(std::string_view s) {
        for (const char c : s) mix(static_cast<unsigned char>(c));
        mix(0xFF);  // field separator
    }
    void add_int(std::int64_t v) { add(std::to_string(v)); }
    void add_float(float f) { add_int(static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f))); }
    std::uint64_t value() const { return m_h; }

private:
    void mix(unsigned char c) {
        m_h ^= c;
        m_h *= 1099511628211ull;
    }
    std::uint64_t m_h = 14695981039346656037ull;
};
