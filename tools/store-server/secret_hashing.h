#pragma once
// The hashing a credential needs, behind one small interface: the server
// and the native game use OpenSSL's, the browser build (no OpenSSL there)
// nettle's. Both give the same PBKDF2-HMAC-SHA256, so a store file's
// credentials read the same either way.

#include <cstddef>
#include <string>

namespace store {

// PBKDF2-HMAC-SHA256, 32 bytes, as lowercase hex.
std::string pbkdf2_sha256_hex(const std::string& secret, const std::string& salt, int iterations);
// SHA-256 as lowercase hex.
std::string sha256_hex(const std::string& data);
// `bytes` bytes from the cryptographic source, as lowercase hex.
std::string random_hex(std::size_t bytes);
// Equality that takes the same time wherever the texts differ.
bool same_secret_text(const std::string& a, const std::string& b);

}  // namespace store
