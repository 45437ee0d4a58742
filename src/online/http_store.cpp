/*
 * Carries out each store operation as one blocking libcurl request. read, write and remove only
 * pack their arguments into a job for m_worker; perform runs there, builds the URL, sends, waits,
 * and marks the answer complete only for a 200. Reads pass that answer to their completion, while
 * writes and removals drop it, leaving a log line as the sign of a failure.
 */
#include "online/http_store.h"

#include <curl/curl.h>

#include "platform/log.h"
#include "platform/system.h"

namespace online {
namespace {

// libcurl may call this several times for one response, so it appends. Returning fewer bytes than
// it was given would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

}  // namespace

http_store::http_store(std::string base_url, std::string secret)
    : store_transport(std::move(secret)), m_base(std::move(base_url)) {
    while (!m_base.empty() && m_base.back() == '/') m_base.pop_back();
    m_curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

http_store::~http_store() = default;

void http_store::read(const std::string& path, std::function<void(store_answer)> done) {
    // auth() is evaluated now, on the caller's thread, and the job keeps its own copies of the
    // path and the pair, so neither has to outlive this call.
    m_worker.push([this, path, a = auth(), done = std::move(done)] { done(perform("GET", path, {}, a)); });
}
void http_store::write(const std::string& path, const std::string& json) {
    m_worker.push([this, path, json, a = auth()] { perform("PUT", path, json, a); });
}
void http_store::remove(const std::string& path) {
    m_worker.push([this, path, a = auth()] { perform("DELETE", path, {}, a); });
}

void http_store::check_dependencies(std::function<void(store_readiness)> done) {
    m_worker.push([this, done = std::move(done)] {
        store_readiness r;
        r.ready = m_curl_ready && platform::is_web_url(m_base);
        r.status = !m_curl_ready ? "libcurl did not initialise"
                   : r.ready     ? "ready"
                                 : "not an http(s) address";
        done(r);
    });
}

store_answer http_store::perform(const std::string& method, const std::string& path, const std::string& sent,
                                 const std::string& auth) {
    store_answer a;
    CURL* curl = curl_easy_init();
    if (!curl) return a;
    char* escaped = curl_easy_escape(curl, auth.c_str(), static_cast<int>(auth.size()));
    const std::string url = m_base + "/" + path + ".json?auth=" + (escaped ? escaped : "");
    curl_free(escaped);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    // Keeps libcurl from using signals for its timeouts, which does not work reliably on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = nullptr;
    if (method == "PUT") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // CUSTOMREQUEST above changes only the method word; these fields make libcurl send a body.
        // It does not copy the text, so sent must live until curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sent.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(sent.size()));
    }
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status != 200) {
        // The path only: the query carries the secret.
        if (rc != CURLE_OK)
            platform::log_warning(platform::cat("store: ", method, " ", path, ": ", curl_easy_strerror(rc)));
        else
            platform::log_warning(platform::cat("store: ", method, " ", path, ": status ", status));
        return a;
    }
    a.complete = true;
    a.json = std::move(body);
    return a;
}

}  // namespace online
