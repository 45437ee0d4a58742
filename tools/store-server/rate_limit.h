#pragma once
// Requests per user: a token bucket each, refilled at `rate` per second up
// to `burst`. Per process: with several processes behind a balancer a user
// gets at most that many times the rate.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace store {

class rate_limit {
public:
    rate_limit(double rate, double burst) : m_rate(rate), m_burst(burst) {}
    // Takes one token; false when the user has none left.
    bool allow(const std::string& user);

private:
    struct bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    double m_rate, m_burst;
    std::mutex m_mutex;
    std::unordered_map<std::string, bucket> m_buckets;
};

}  // namespace store
