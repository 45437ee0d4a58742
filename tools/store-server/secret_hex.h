#pragma once
// Bytes as lowercase hex, the form credentials are stored in.

#include <cstddef>
#include <string>

namespace store {

inline std::string hex(const unsigned char* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

}  // namespace store
