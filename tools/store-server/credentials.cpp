#include "credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace store {
namespace {

constexpr size_t k_cache_limit = 200000;

std::string hex(const unsigned char* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string pbkdf2(const std::string& secret, const std::string& salt, int iterations) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof out, out) != 1)
        throw std::runtime_error("pbkdf2 failed");
    return hex(out, sizeof out);
}

std::string digest(const std::string& secret) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(secret.data(), secret.size(), out, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("sha256 failed");
    return hex(out, n);
}

bool same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

credential make_credential(const std::string& secret, int iterations) {
    unsigned char salt[16];
    if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("no random source");
    credential c;
    c.salt = hex(salt, sizeof salt);
    c.hash = std::to_string(iterations) + "$" + pbkdf2(secret, c.salt, iterations);
    return c;
}

bool credential_matches(const credential& c, const std::string& secret) {
    size_t dollar = c.hash.find('$');
    if (dollar == std::string::npos) return false;
    int iterations = 0;
    try {
        iterations = std::stoi(c.hash.substr(0, dollar));
    } catch (const std::exception&) {
        return false;
    }
    if (iterations <= 0) return false;
    return same(pbkdf2(secret, c.salt, iterations), c.hash.substr(dollar + 1));
}

bool credential_checker::check(const std::string& user_id, const std::string& secret) {
    const std::string d = digest(secret);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_verified.find(user_id);
        if (it != m_verified.end() && same(it->second, d)) return true;
    }
    std::optional<credential> stored = m_db.find_credential(user_id);
    bool ok = false;
    if (!stored) {
        credential fresh = make_credential(secret, m_iterations);
        credential holding = m_db.register_credential(user_id, fresh);
        // Another request (or process) may have registered first.
        ok = holding == fresh || credential_matches(holding, secret);
    } else {
        ok = credential_matches(*stored, secret);
    }
    if (ok) {
        std::lock_guard lock(m_mutex);
        if (m_verified.size() >= k_cache_limit) m_verified.clear();
        m_verified[user_id] = d;
    }
    return ok;
}

}  // namespace store
