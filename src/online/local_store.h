#pragma once
// The embedded store a game plays on when no server is configured: the
// store server's own rules and records over a SQLite file in the data
// folder, inside this process. Requests run one after another on the
// store's worker thread, as over HTTP, so the game takes the same code path
// and gets the same answers and refusals; unlike a server's, every answer
// reaches the game on the `k_answer_updates`-th client update after its
// request, whatever the thread timing. The file is opened by the dependency check; until then, or when
// it cannot be opened, every read answers incomplete.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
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
    void client_update() override;
    // Returns once every request made so far has run (its answer still
    // waits for its update). For a store another party writes into.
    void wait_for_requests() { m_worker.finish(); }

    // Long enough (about 0.13 s at the game's 30 updates a second) for the
    // slow hash of a user's first request to finish before it is due, so
    // the frame does not wait for it on a phone either.
    static constexpr std::uint64_t k_answer_updates = 4;

private:
    store_answer perform(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& auth);

    // An answer made on the worker, handed to its caller on update `due`.
    struct held_answer {
        std::uint64_t due;
        std::future<std::function<void()>> hand_over;
    };
    void hold(std::function<std::function<void()>()> answer);

    std::filesystem::path m_file;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<store::backend> m_backend;  // worker thread only
    std::unique_ptr<store::store_service> m_service;
    std::deque<held_answer> m_held;  // main thread only, in request order
    std::uint64_t m_updates = 0;
    store_worker m_worker;  // last: its jobs use the members above
};

}  // namespace online
