/*
 * Implements the credential hashing with Nettle. Hashes and random bytes are produced in a raw
 * buffer and then passed through hex, so 32 bytes become 64 characters. No state is kept between
 * calls.
 */
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "secret_hashing.h"
#include "secret_hex.h"

namespace store {
namespace {

const std::uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace

std::string pbkdf2_sha256_hex(const std::string& secret, const std::string& salt, int iterations) {
    // Nettle returns no status and takes an unsigned count, so a negative value must be stopped
    // before the cast makes it huge.
    if (iterations <= 0) throw std::runtime_error("pbkdf2 failed");
    std::uint8_t out[32];
    nettle_pbkdf2_hmac_sha256(secret.size(), bytes_of(secret), static_cast<unsigned>(iterations), salt.size(),
                              bytes_of(salt), sizeof out, out);
    return hex(out, sizeof out);
}

std::string sha256_hex(const std::string& data) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.size(), bytes_of(data));
    std::uint8_t out[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof out, out);
    return hex(out, sizeof out);
}

std::string random_hex(std::size_t bytes) {
    // getentropy: the page's crypto source in the browser, 256 bytes a call at most.
    std::vector<unsigned char> b(bytes);
    for (std::size_t at = 0; at < b.size(); at += 256) {
        // The last piece may be shorter: 600 bytes are drawn as 256, 256 and 88.
        const std::size_t n = std::min<std::size_t>(256, b.size() - at);
        if (getentropy(b.data() + at, n) != 0) throw std::runtime_error("no random source");
    }
    return hex(b.data(), b.size());
}

bool same_secret_text(const std::string& a, const std::string& b) {
    // The length check comes first because the comparison reads a.size() bytes from both.
    return a.size() == b.size() && nettle_memeql_sec(a.data(), b.data(), a.size()) != 0;
}

}  // namespace store
