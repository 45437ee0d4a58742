#pragma once
// HTTP front of the store service (one process; many threads). Refusals are
// logged as method, path and status: never the query, which holds the
// caller's secret.

#include <memory>
#include <string>

#include "store_service.h"

namespace httplib {
class Server;
}

namespace store {

class http_front {
public:
    http_front(store_service& service, const limits& lim, int threads);
    ~http_front();
    http_front(const http_front&) = delete;
    http_front& operator=(const http_front&) = delete;

    // Binds host:port (port 0: any free one); the bound port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); call after bind.
    void run();
    // From any thread; a stop before run() has started listening is lost,
    // so wait for running() first.
    void stop();
    bool running() const;

private:
    store_service& m_service;
    std::unique_ptr<httplib::Server> m_server;
    int m_socket = -1;
};

}  // namespace store
