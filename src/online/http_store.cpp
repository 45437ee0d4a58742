#include "online/http_store.h"

#include <curl/curl.h>

#include "platform/log.h"

namespace online {
namespace {

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

}  // namespace

http_store::http_store(std::string base_url, std::string user_id, std::string secret)
    : m_base(std::move(base_url)), m_auth(user_id + ":" + secret) {
    while (!m_base.empty() && m_base.back() == '/') m_base.pop_back();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_thread = std::thread([this] { work(); });
}

http_store::~http_store() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void http_store::read(const std::string& path, std::function<void(store_answer)> done) {
    push({"GET", path, {}, std::move(done)});
}
void http_store::write(const std::string& path, const std::string& json) {
    push({"PUT", path, json, nullptr});
}
void http_store::remove(const std::string& path) {
    push({"DELETE", path, {}, nullptr});
}

void http_store::push(job j) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(j));
    }
    m_wake.notify_one();
}

void http_store::work() {
    while (true) {
        job j;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            j = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        store_answer a = perform(j);
        if (j.done) j.done(std::move(a));
    }
}

store_answer http_store::perform(const job& j) {
    store_answer a;
    CURL* curl = curl_easy_init();
    if (!curl) return a;
    char* auth = curl_easy_escape(curl, m_auth.c_str(), static_cast<int>(m_auth.size()));
    const std::string url = m_base + "/" + j.path + ".json?auth=" + (auth ? auth : "");
    curl_free(auth);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, j.method.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = nullptr;
    if (j.method == "PUT") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, j.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(j.body.size()));
    }
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status != 200) {
        // The path only: the query carries the secret.
        if (rc != CURLE_OK)
            platform::log_warning(
                platform::cat("store: ", j.method, " ", j.path, ": ", curl_easy_strerror(rc)));
        else
            platform::log_warning(platform::cat("store: ", j.method, " ", j.path, ": status ", status));
        return a;
    }
    a.complete = true;
    a.json = std::move(body);
    return a;
}

}  // namespace online
