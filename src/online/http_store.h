#pragma once
// The shared store over HTTP (libcurl), in the REST dialect of hosted
// JSON-tree databases: GET/PUT/DELETE of "<url>/<path>.json?auth=<user_id>:<secret>".
// Requests run one after another on the store's own worker thread; read
// completions are called there. The secret is never logged.

#include <string>

#include "online/store_transport.h"
#include "online/store_worker.h"

namespace online {

class http_store final : public store_transport {
public:
    http_store(std::string base_url, std::string secret);
    ~http_store() override;

    void read(const std::string& path, std::function<void(store_answer)> done) override;
    void write(const std::string& path, const std::string& json) override;
    void remove(const std::string& path) override;
    void check_dependencies(std::function<void(store_readiness)> done) override;

private:
    store_answer perform(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& auth);

    std::string m_base;
    bool m_curl_ready = false;
    store_worker m_worker;  // last: its jobs use the members above
};

}  // namespace online
