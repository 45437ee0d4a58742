/*
 * Turns secrets into salted hash texts and checks them. A check first compares a fast digest with
 * the one remembered for the user, then falls back to the database and the slow hash, registering
 * unknown users on the way.
 */
#include "credentials.h"

#include <stdexcept>

#include "secret_hashing.h"

namespace store {
namespace {

constexpr size_t k_cache_limit = 200000;

}  // namespace

credential make_credential(const std::string& secret, int iterations) {
    credential c;
    c.salt = random_hex(16);
    // The count leads the text, as in "1000$" and then the hex, so old hashes stay checkable after
    // the setting changes.
    c.hash = std::to_string(iterations) + "$" + pbkdf2_sha256_hex(secret, c.salt, iterations);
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
    return same_secret_text(pbkdf2_sha256_hex(secret, c.salt, iterations), c.hash.substr(dollar + 1));
}

bool credential_checker::check(const std::string& user_id, const std::string& secret) {
    const std::string d = sha256_hex(secret);
    {
        // Held for the lookup only, so one user's slow hash does not block the others.
        std::lock_guard lock(m_mutex);
        auto it = m_verified.find(user_id);
        if (it != m_verified.end() && same_secret_text(it->second, d)) return true;
    }
    std::optional<credential> stored = m_db.find_credential(user_id);
    bool ok = false;
    if (!stored) {
        credential fresh = make_credential(secret, m_iterations);
        // Returns the credential that holds, which may be another request's; then the secret is
        // checked against that one.
        credential holding = m_db.register_credential(user_id, fresh);
        // Another request (or process) may have registered first.
        ok = holding == fresh || credential_matches(holding, secret);
    } else {
        ok = credential_matches(*stored, secret);
    }
    if (ok) {
        std::lock_guard lock(m_mutex);
        // Emptying the map bounds memory; users then pay the slow hash once more.
        if (m_verified.size() >= k_cache_limit) m_verified.clear();
        m_verified[user_id] = d;
    }
    return ok;
}

}  // namespace store
