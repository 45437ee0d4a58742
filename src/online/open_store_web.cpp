#include "online/open_store.h"

namespace online {

// The browser build has no libcurl and no SQLite: sharing is off there.
std::unique_ptr<store_transport> open_store(const store_setting&, std::string) {
    return nullptr;
}

}  // namespace online
