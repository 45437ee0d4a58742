// velmora-store-load: a bounded load run against running store servers.
//   velmora-store-load --server HOST:PORT [--server HOST:PORT ...]
//                      [--clients 200] [--requests 10000]
// Each client is its own player (own user id and secret) on its own thread,
// sending a mix of message writes, base shares, system reads, block reads and
// removals, round-robin over the servers. Afterwards every record that should
// be there is read back. Prints the latency percentiles; exits 1 when a
// request failed or a record was lost.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <latch>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::ordered_json;
using clock_type = std::chrono::steady_clock;

// 62 characters, matching the 0 to 61 range in make_id, which therefore never picks the closing
// null.
const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string make_id(std::mt19937_64& rng, int n) {
    std::uniform_int_distribution<int> d(0, 61);
    std::string s;
    for (int i = 0; i < n; ++i) s += k_alphabet[d(rng)];
    return s;
}

// Only xp varies; the other nine fields are constant.
json trs(float x) {
    return {{"xp", x}, {"yp", 1}, {"zp", 2}, {"xa", 0}, {"ya", 0},
            {"za", 0}, {"wa", 1}, {"xs", 1}, {"ys", 1}, {"zs", 1}};
}

struct server {
    std::string host;
    int port;
};

// Shared by all client threads. The mutex guards the two vectors and first_failure; the counters
// are atomic because they are raised without it. main reads everything after the joins, so it
// needs no lock.
struct totals {
    std::mutex mutex;
    std::vector<double> ms;
    std::vector<double> registration_ms;
    std::atomic<int> failed{0};
    std::atomic<int> lost{0};
    std::string first_failure;
};

// One player's whole run: register, wait for the others, send the mix, then check that its own
// records are still there. Latencies gather in a local vector and are merged once at the end, so
// threads do not contend for the mutex while they are being timed.
void client(int index, int count, const std::vector<server>& servers, totals& t, std::latch& registered) {
    // Seeded by index, so clients draw different users, and the same index draws the same user and
    // secret again on a later run.
    std::mt19937_64 rng(0x5eed0000u + index);
    const std::string user = make_id(rng, 10);
    const std::string auth = "auth=" + user + ":" + make_id(rng, 32);
    // Gives -10 to 9: clients 0 and 20 both use -10, and 200 clients put ten on each system.
    const int seed = (index % 20) - 10;  // systems shared by several clients, negative seeds too
    std::vector<std::string> messages;   // written and not removed
    std::vector<std::string> bases;
    std::vector<double> ms;
    ms.reserve(count);
    std::vector<std::unique_ptr<httplib::Client>> conns;
    for (const server& s : servers) {
        conns.push_back(std::make_unique<httplib::Client>(s.host, s.port));
        conns.back()->set_keep_alive(false);  // players are separate devices
        conns.back()->set_read_timeout(30);
    }
    // Sends and times one request of the mix. The server follows from client and turn: client 3 on
    // turn 4 with two servers uses 7 % 2 = 1. Failed requests are timed too, and only the first
    // failure's text is kept for the report.
    auto send = [&](int i, const std::string& method, const std::string& path, const std::string& body = {}) {
        httplib::Client& c = *conns[(index + i) % conns.size()];
        const std::string url = path + "?" + auth;
        const auto start = clock_type::now();
        httplib::Result r = method == "GET"   ? c.Get(url.c_str())
                            : method == "PUT" ? c.Put(url.c_str(), body, "application/json")
                                              : c.Delete(url.c_str());
        ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
        // An empty result means that no HTTP answer arrived at all, so there is an error code to
        // print instead of a status.
        if (!r || r->status != 200) {
            ++t.failed;
            std::lock_guard lock(t.mutex);
            if (t.first_failure.empty())
                t.first_failure =
                    method + " " + path + ": " +
                    (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
        }
        return r;
    };
    // The first request registers the player's secret (the slow hash); it is
    // timed apart from the mix.
    {
        const auto start = clock_type::now();
        auto r = conns[0]->Get(("/systems/" + std::to_string(seed) + ".json?shallow=true&" + auth).c_str());
        // Taken before the lock, so waiting for the mutex is not counted as server time.
        const double reg = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
        std::lock_guard lock(t.mutex);
        t.registration_ms.push_back(reg);
        if (!r || r->status != 200) ++t.failed;
    }
    // Each client must arrive exactly once or the rest wait forever, which is why a failed
    // registration is counted but does not return early.
    registered.arrive_and_wait();  // the mix starts together, after every registration
    for (int i = 0; i < count; ++i) {
        // Picks the request by percentage, but a branch whose condition fails passes its share on
        // to the next that fits. A 10 normally writes a message; with 40 messages held it shares a
        // base, and with 20 bases held too it removes a message, which makes room again.
        const int kind = static_cast<int>(rng() % 100);
        const std::string sys = std::to_string(seed);
        if (kind < 25 && messages.size() < 40) {
            std::string id = make_id(rng, 5);
            json m = {{"message", "load message " + std::to_string(i)},
                      {"pos", trs(float(i))},
                      {"planet", index},
                      {"user_id", user}};
            auto r = send(i, "PUT", "/messages/" + sys + "/" + id + ".json", m.dump());
            // Remembered only once the server has confirmed it, so the final check never expects a
            // record that was refused.
            if (r && r->status == 200) messages.push_back(id);
        } else if (kind < 35 && bases.size() < 20) {
            std::string id = make_id(rng, 6);
            json info = {{"name", "Base " + std::to_string(i)},
                         {"base_pos", trs(1)},
                         {"planet", index},
                         {"user_id", user}};
            json blocks = json::array();
            for (int b = 0; b < 20; ++b) blocks.push_back({{"block_type", b % 9}, {"trs", trs(float(b))}});
            auto r = send(i, "PUT", "/systems/" + sys + "/" + id + ".json", info.dump());
            send(i, "PUT", "/bases/" + sys + "/" + id + ".json", json{{"blocks", blocks}}.dump());
            if (r && r->status == 200) bases.push_back(id);
            // A base takes two requests, its info and its blocks, so the second uses up a turn as
            // well. Both are sent with the same i and so reach the same server.
            ++i;
        } else if (kind < 45 && !messages.empty()) {
            send(i, "DELETE", "/messages/" + sys + "/" + messages.back() + ".json");
            // Forgotten whatever the answer was: after a failed removal the record may or may not
            // exist, so it is left out of the final check.
            messages.pop_back();
        } else if (kind < 55 && !bases.empty()) {
            send(i, "GET", "/bases/" + sys + "/" + bases[rng() % bases.size()] + ".json");
        } else if (kind < 75) {
            send(i, "GET", "/systems/" + sys + ".json");
        } else {
            send(i, "GET", "/messages/" + sys + ".json");
        }
    }
    // Nothing lost: what this client left must be there, on every server.
    for (size_t s = 0; s < conns.size(); ++s) {
        auto r = conns[s]->Get(("/messages/" + std::to_string(seed) + ".json?shallow=true&" + auth).c_str());
        // Parsing without exceptions turns a bad body into a value that is no object, and a failed
        // read gives null. Either way each id expected from that server counts as lost.
        json got = r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
        for (const std::string& id : messages)
            if (!got.is_object() || !got.contains(id)) ++t.lost;
        auto b = conns[s]->Get(("/systems/" + std::to_string(seed) + ".json?shallow=true&" + auth).c_str());
        json gotb = b && b->status == 200 ? json::parse(b->body, nullptr, false) : json();
        for (const std::string& id : bases)
            if (!gotb.is_object() || !gotb.contains(id)) ++t.lost;
    }
    std::lock_guard lock(t.mutex);
    t.ms.insert(t.ms.end(), ms.begin(), ms.end());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<server> servers;
    int clients = 200;
    int requests = 10000;
    // Arguments are read in pairs of name and value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--server") {
            // Splits at the last colon, so the host part may contain colons itself.
            size_t colon = v.rfind(':');
            servers.push_back({v.substr(0, colon), std::stoi(v.substr(colon + 1))});
        } else if (a == "--clients") {
            clients = std::stoi(v);
        } else if (a == "--requests") {
            requests = std::stoi(v);
        } else {
            std::cerr << "velmora-store-load: unknown argument " << a << "\n";
            return 2;
        }
    }
    // At least one client is needed, because the shares below divide by the number of clients.
    if (servers.empty() || clients < 1) {
        std::cerr
            << "usage: velmora-store-load --server HOST:PORT [--server ...] [--clients N] [--requests N]\n";
        return 2;
    }
    totals t;
    const auto start = clock_type::now();
    std::vector<std::thread> threads;
    // Counts exactly the threads started below, and lives until they are joined.
    std::latch registered(clients);
    for (int c = 0; c < clients; ++c) {
        // Spreads the remainder over the first clients: 10 requests for 3 clients become 4, 3 and
        // 3.
        const int share = requests / clients + (c < requests % clients ? 1 : 0);
        // std::thread copies its arguments, so the shared objects are passed as reference
        // wrappers; totals could not be copied anyway.
        threads.emplace_back(client, c, share, std::cref(servers), std::ref(t), std::ref(registered));
    }
    for (auto& th : threads) th.join();
    // Includes the registrations and the final check, so the printed rate is lower than that of
    // the mix alone.
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();  // whole run
    // The percentiles and the maximum below rely on sorted values.
    std::sort(t.ms.begin(), t.ms.end());
    std::sort(t.registration_ms.begin(), t.registration_ms.end());
    // Takes the value at position p * size, without interpolation: 0.50 of ten values is index 5,
    // the sixth smallest. The limit keeps the index inside the vector when p is 1, and an empty
    // vector gives 0.
    auto pct_of = [](const std::vector<double>& v, double p) {
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(p * v.size()))];
    };
    auto pct = [&](double p) { return pct_of(t.ms, p); };
    std::printf(
        "requests %zu  clients %d  servers %zu  %.1f s  %.0f req/s  p50 %.2f ms  p99 %.2f ms  max %.2f ms"
        "  failed %d  lost %d\n",
        t.ms.size(), clients, servers.size(), seconds, t.ms.size() / seconds, pct(0.50), pct(0.99),
        t.ms.empty() ? 0.0 : t.ms.back(), t.failed.load(), t.lost.load());
    std::printf("first requests (registration, slow hash): p50 %.2f ms  p99 %.2f ms\n",
                pct_of(t.registration_ms, 0.50), pct_of(t.registration_ms, 0.99));
    if (!t.first_failure.empty()) std::printf("first failure: %s\n", t.first_failure.c_str());
    return (t.failed || t.lost) ? 1 : 0;
}
