/*
 * Implements the credential hashing with OpenSSL, turning raw digests and random bytes into hex
 * text. A failing library call becomes an exception, so callers never receive a partly filled
 * buffer as a hash.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "secret_hashing.h"
#include "secret_hex.h"

namespace store {

std::string pbkdf2_sha256_hex(const std::string& secret, const std::string& salt, int iterations) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof out, out) != 1)
        throw std::runtime_error("pbkdf2 failed");
    return hex(out, sizeof out);
}

std::string sha256_hex(const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // OpenSSL sets n to the digest's real length, 32 here, while the buffer has room for its
    // largest digest.
    if (EVP_Digest(data.data(), data.size(), out, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("sha256 failed");
    return hex(out, n);
}

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) throw std::runtime_error("no random source");
    return hex(b.data(), b.size());
}

bool same_secret_text(const std::string& a, const std::string& b) {
    // Lengths are compared first, since CRYPTO_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace store
