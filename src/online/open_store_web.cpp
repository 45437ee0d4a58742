/*
 * Chooses the browser build's transport by testing for an empty address first, so null is returned
 * only for an address that is_web_url turns down.
 */
#include "online/fetch_store.h"
#include "online/local_store.h"
#include "online/open_store.h"
#include "platform/system.h"

namespace online {

std::unique_ptr<store_transport> open_store(const store_setting& setting, std::string secret) {
    if (setting.url.empty()) return std::make_unique<local_store>(setting.local_file, std::move(secret));
    if (!platform::is_web_url(setting.url)) return nullptr;
    return std::make_unique<fetch_store>(setting.url, std::move(secret));
}

}  // namespace online
