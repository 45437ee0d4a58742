#include "store_http.h"

#include <httplib.h>
#include <sys/socket.h>

#include <iostream>
#include <mutex>

namespace store {
namespace {

std::mutex g_log_mutex;

}  // namespace

http_front::http_front(store_service& service, const limits& lim, int threads)
    : m_service(service), m_server(std::make_unique<httplib::Server>()) {
    httplib::Server& s = *m_server;
    // Keep-alive connections hold a thread each, so the pool is sized for
    // the clients expected at once and idle connections are let go quickly.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_keep_alive_timeout(2);
    s.set_read_timeout(5);
    s.set_write_timeout(5);
    s.set_payload_max_length(lim.max_body);
    // The library listens with a backlog of 5, which drops connections of a
    // crowd arriving at once (clients then wait for SYN retries); the socket
    // is kept so bind() can listen again with a deep backlog.
    s.set_socket_options([this](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_socket = sock;
    });

    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        request r;
        r.method = req.method;
        // Keys never need escapes; an escaped one ("%2F" turning into a
        // separator) is refused rather than decoded.
        const std::string raw_path = req.target.substr(0, req.target.find('?'));
        r.path = raw_path.find('%') == std::string::npos ? req.path : std::string("%");
        r.auth = req.has_param("auth") ? req.get_param_value("auth") : std::string();
        r.shallow = req.has_param("shallow") && req.get_param_value("shallow") == "true";
        r.body = req.body;
        response out = m_service.handle(r);
        res.status = out.status;
        res.set_content(out.body, "application/json");
        if (out.status >= 400) {
            std::lock_guard lock(g_log_mutex);
            std::cerr << "store: " << req.method << " " << req.path << " " << out.status << "\n";
        }
    };
    // The browser build's requests come from the page's own address: any
    // page may ask (the secret in the query is the only credential; no
    // cookies are read), and the preflight of a PUT is answered.
    s.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    s.Options(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, PUT, DELETE");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
    });
    s.Get(R"(/.*)", serve);
    s.Put(R"(/.*)", serve);
    s.Delete(R"(/.*)", serve);
    auto not_allowed = [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_content("{\"error\":\"method not allowed\"}", "application/json");
    };
    s.Post(R"(/.*)", not_allowed);
    s.Patch(R"(/.*)", not_allowed);
}

http_front::~http_front() = default;

int http_front::bind(const std::string& host, int port) {
    int bound =
        port == 0 ? m_server->bind_to_any_port(host) : (m_server->bind_to_port(host, port) ? port : -1);
    if (bound > 0 && m_socket >= 0) ::listen(m_socket, 1024);
    return bound;
}

void http_front::run() {
    m_server->listen_after_bind();
}

void http_front::stop() {
    m_server->stop();
}

bool http_front::running() const {
    return m_server->is_running();
}

}  // namespace store
