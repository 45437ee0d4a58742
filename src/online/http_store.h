#pragma once
// The shared store over HTTP (libcurl), in the REST dialect of hosted
// JSON-tree databases: GET/PUT/DELETE of "<url>/<path>.json?auth=<user_id>:<secret>".
// Requests run one after another on the store's own worker thread; read
// completions are called there. The secret is never logged. Destroying the
// store waits for the running request and drops the queued ones.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "online/store_transport.h"

namespace online {

class http_store final : public store_transport {
public:
    http_store(std::string base_url, std::string user_id, std::string secret);
    ~http_store() override;

    void read(const std::string& path, std::function<void(store_answer)> done) override;
    void write(const std::string& path, const std::string& json) override;
    void remove(const std::string& path) override;

private:
    struct job {
        std::string method, path, body;
        std::function<void(store_answer)> done;
    };
    void push(job j);
    void work();
    store_answer perform(const job& j);

    std::string m_base, m_auth;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace online
