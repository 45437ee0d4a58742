#pragma once
// The embedded store a game plays on when no server is configured: the
// store server's own rules and records over a SQLite file in the data
// folder, inside this process. Requests run one after another on the
// store's worker thread, as over HTTP, so the game takes the same code path
// and gets the same answers and refusals; unlike a server's, every answer
// is in by the client's next update (finish_requests), whatever the thread
// timing. The file is opened by the dependency check; until then, or when
// it cannot be opened, every read answers incomplete.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "online/store_transport.h"
#include "online/store_worker.h"

namespace store {
class backend;
class store_service;
}  // namespace store

namespace online {

class local_store final : public store_transport {
public:
    // `delay`: each request is held back this long on the worker, as on a
    // slow device (tests show that it never changes a game).
    local_store(std::filesystem::path file, std::string secret, std::chrono::milliseconds delay = {});
    ~local_store() override;

    void read(const std::string& path, std::function<void(store_answer)> done) override;
    void write(const std::string& path, const std::string& json) override;
    void remove(const std::string& path) override;
    void check_dependencies(std::function<void(store_readiness)> done) override;
    void finish_requests() override { m_worker.finish(); }

private:
    store_answer perform(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& auth);

    std::filesystem::path m_file;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<store::backend> m_backend;  // worker thread only
    std::unique_ptr<store::store_service> m_service;
    store_worker m_worker;  // last: its jobs use the members above
};

}  // namespace online
