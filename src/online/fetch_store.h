#pragma once
// The shared store over HTTP in the browser build, through the page's own
// requests (emscripten's fetch): the dialect and the order of the libcurl
// client (http_store), without a thread. One request is out at a time and
// the next goes when it is answered, so a write is always seen by the reads
// after it. Answers arrive on the main thread on a later frame. The secret
// is never logged.

#include <deque>
#include <functional>
#include <string>

#include "online/store_transport.h"

struct emscripten_fetch_t;

namespace online {

class fetch_store final : public store_transport {
public:
    fetch_store(std::string base_url, std::string secret);
    // Drops the queued requests and cancels the one out; no completion runs.
    ~fetch_store() override;
    fetch_store(const fetch_store&) = delete;
    fetch_store& operator=(const fetch_store&) = delete;

    void read(const std::string& path, std::function<void(store_answer)> done) override;
    void write(const std::string& path, const std::string& json) override;
    void remove(const std::string& path) override;
    void check_dependencies(std::function<void(store_readiness)> done) override;

private:
    struct request {
        std::string method, path, body, auth;
        std::function<void(store_answer)> done;  // reads only
    };
    void push(request r);
    void send_next();
    static void answered(emscripten_fetch_t* fetch);

    std::string m_base;
    std::deque<request> m_queue;  // the front is out while m_out is set
    emscripten_fetch_t* m_out = nullptr;
    bool m_closing = false;
};

}  // namespace online
