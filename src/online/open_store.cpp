/*
 * Keeps one random store secret per player across starts: a stored value is reused while
 * is_store_id accepts it, otherwise a fresh one is generated and saved.
 */
#include "online/open_store.h"

#include "online/generate_id.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace online {
namespace {

constexpr const char* k_secret_key = "store_secret";
constexpr int k_secret_length = 32;

}  // namespace

std::string store_secret(platform::prefs& prefs) {
    std::string s = prefs.get_string(k_secret_key, "");
    if (is_store_id(s, k_secret_length)) return s;
    s = GenerateID(k_secret_length);
    prefs.set_string(k_secret_key, s);
    // A failed save still returns a usable secret for this run.
    if (!prefs.save()) platform::log_warning("store: the secret could not be stored; it changes next start");
    return s;
}

}  // namespace online
