#pragma once
// Player secrets: stored only as a salted slow hash (PBKDF2-HMAC-SHA256,
// iteration count kept inside the hash text so it can be raised later).
// Verified secrets are remembered per process as a fast digest, so only a
// user's first request and wrong secrets pay for the slow hash.

#include <mutex>
#include <string>
#include <unordered_map>

#include "store_backend.h"

namespace store {

credential make_credential(const std::string& secret, int iterations);
bool credential_matches(const credential& c, const std::string& secret);

class credential_checker {
public:
    credential_checker(backend& db, int iterations) : m_db(db), m_iterations(iterations) {}
    // Registers the secret on a user's first request; afterwards true only
    // for the registered one.
    bool check(const std::string& user_id, const std::string& secret);

private:
    backend& m_db;
    int m_iterations;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_verified;  // user -> digest of the verified secret
};

}  // namespace store
