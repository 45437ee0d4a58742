#pragma once
// Which store a game plays on, and the player's secret for it.
//
// With a server address set the game shares for real over HTTP; without
// one it plays on the embedded local store in the data folder, through the
// same client and the same rules. The browser build, without libcurl,
// reaches a server through the page's own requests (fetch_store).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "online/store_transport.h"

namespace platform {
class prefs;
}

namespace online {

struct store_setting {
    std::string url;                          // "http(s)://host:port"; empty: the local store
    std::filesystem::path local_file;         // the local store's SQLite file
    std::chrono::milliseconds local_delay{};  // each local request held back (tests)
};

// None when the address is not http(s).
std::unique_ptr<store_transport> open_store(const store_setting& setting, std::string secret);

// The player's store secret, kept in the preferences (never in the save,
// never logged or shown); made from the cryptographic source at first
// start, and made again when the stored one is malformed.
std::string store_secret(platform::prefs& prefs);

}  // namespace online
