#include "online/local_store.h"
#include "online/open_store.h"

namespace online {

// The browser build plays on the local store in the data folder (kept in
// the browser's storage); it has no HTTP client for a server yet.
std::unique_ptr<store_transport> open_store(const store_setting& setting, std::string secret) {
    if (!setting.url.empty()) return nullptr;
    return std::make_unique<local_store>(setting.local_file, std::move(secret));
}

}  // namespace online
