#include "online/local_store.h"

#include <thread>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "store_backend.h"
#include "store_service.h"

namespace online {

local_store::local_store(std::filesystem::path file, std::string secret, std::chrono::milliseconds delay)
    : store_transport(std::move(secret)), m_file(std::move(file)), m_delay(delay) {}

local_store::~local_store() = default;

void local_store::read(const std::string& path, std::function<void(store_answer)> done) {
    m_worker.push([this, path, a = auth(), done = std::move(done)] { done(perform("GET", path, {}, a)); });
}
void local_store::write(const std::string& path, const std::string& json) {
    m_worker.push([this, path, json, a = auth()] { perform("PUT", path, json, a); });
    // The browser keeps the data folder in memory: this writes it back there
    // (the request ran inside push); natively it does nothing.
    platform::persist_data_folder();
}
void local_store::remove(const std::string& path) {
    m_worker.push([this, path, a = auth()] { perform("DELETE", path, {}, a); });
    platform::persist_data_folder();
}

void local_store::check_dependencies(std::function<void(store_readiness)> done) {
    m_worker.push([this, done = std::move(done)] {
        if (m_delay.count() > 0) std::this_thread::sleep_for(m_delay);
        store_readiness r;
        try {
            if (!m_backend) {
                m_backend = store::open_sqlite(m_file.string(), 1);
                // The server's limits, but no request rate: it guards a shared
                // server against floods, and here the only caller is this game.
                store::limits lim;
                lim.rate = lim.burst = 1e9;
                m_service = std::make_unique<store::store_service>(*m_backend, lim);
            }
            r.ready = true;
            r.status = "ready";
        } catch (const std::exception& e) {
            r.status = platform::cat("local store ", m_file.string(), ": ", e.what());
        }
        done(r);
    });
}

store_answer local_store::perform(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& auth) {
    if (m_delay.count() > 0) std::this_thread::sleep_for(m_delay);
    store_answer a;
    if (!m_service) return a;
    store::request r;
    r.method = method;
    r.path = "/" + path + ".json";
    r.auth = auth;
    r.body = body;
    const store::response res = m_service->handle(r);
    if (res.status != 200) {
        // The path only: the auth pair holds the secret.
        platform::log_warning(platform::cat("store: ", method, " ", path, ": status ", res.status));
        return a;
    }
    a.complete = true;
    a.json = res.body;
    return a;
}

}  // namespace online
