/*
 * Turns reads, writes and removals into browser requests that leave from the front of one queue.
 * push queues a request and starts it when nothing is out; answered, which serves as both the
 * success and the error callback, takes the finished one off the front, hands a read its answer
 * and starts the next. m_out and the queue front belong together: the request on the wire borrows
 * its body from that front entry.
 */
#include "online/fetch_store.h"

#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>

#include "platform/log.h"
#include "platform/system.h"

namespace online {
namespace {

// The auth pair as a query value: everything but the unreserved characters
// percent-encoded, as libcurl's escape does.
std::string query_escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        // isalnum needs a non-negative value, and the two lookups below need 0 to 255 to stay
        // inside hex. A ':' is 0x3A, so it leaves as '%', hex[3], hex[10]: "%3A".
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

}  // namespace

fetch_store::fetch_store(std::string base_url, std::string secret)
    : store_transport(std::move(secret)), m_base(std::move(base_url)) {}

fetch_store::~fetch_store() {
    m_closing = true;
    m_queue.clear();
    // Runs the request's error handler at once, which sees m_closing.
    if (m_out) emscripten_fetch_close(m_out);
}

void fetch_store::read(const std::string& path, std::function<void(store_answer)> done) {
    push({"GET", path, {}, auth(), std::move(done)});
}
void fetch_store::write(const std::string& path, const std::string& json) {
    push({"PUT", path, json, auth(), nullptr});
}
void fetch_store::remove(const std::string& path) {
    push({"DELETE", path, {}, auth(), nullptr});
}

void fetch_store::check_dependencies(std::function<void(store_readiness)> done) {
    // The page's requests are always there; only the address can be wrong.
    store_readiness r;
    r.ready = platform::is_web_url(m_base);
    r.status = r.ready ? "ready" : "not an http(s) address";
    done(r);
}

void fetch_store::push(request r) {
    m_queue.push_back(std::move(r));
    if (!m_out) send_next();
}

void fetch_store::send_next() {
    if (m_closing || m_queue.empty()) return;
    // A reference, not a copy: requestData below points into this entry's body, which must stay
    // put until the answer. push_back on a deque does not move existing elements, so requests
    // queued meanwhile leave it valid.
    const request& r = m_queue.front();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, r.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = 15000;
    attr.userData = this;
    attr.onsuccess = answered;
    attr.onerror = answered;
    static const char* const json_headers[] = {"Content-Type", "application/json", nullptr};
    if (r.method == "PUT") {
        attr.requestHeaders = json_headers;
        attr.requestData = r.body.data();
        attr.requestDataSize = r.body.size();
    }
    const std::string url = m_base + "/" + r.path + ".json?auth=" + query_escape(r.auth);
    m_out = emscripten_fetch(&attr, url.c_str());
}

void fetch_store::answered(emscripten_fetch_t* fetch) {
    auto* self = static_cast<fetch_store*>(fetch->userData);
    store_answer a;
    const int status = fetch->status;
    if (status == 200) {
        a.complete = true;
        // Copied out here, because emscripten_fetch_close below frees the fetch together with its
        // data.
        a.json.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    if (self->m_closing) return;  // the destructor closes the fetch itself
    emscripten_fetch_close(fetch);
    self->m_out = nullptr;
    request r = std::move(self->m_queue.front());
    self->m_queue.pop_front();
    if (status != 200)
        // The path only: the query holds the secret.
        platform::log_warning(platform::cat("store: ", r.method, " ", r.path, ": status ", status));
    // Writes and removals carry no done, so a failure of theirs shows only in the log. A failed
    // read still gets its answer, just not marked complete here.
    if (r.done) r.done(std::move(a));
    self->send_next();
}

}  // namespace online
