/*
 * Refills buckets lazily: no timer runs, and each call credits the time since that user's last
 * one, then tries to spend a token. One mutex covers the whole map.
 */
#include "rate_limit.h"

#include <algorithm>

namespace store {

bool rate_limit::allow(const std::string& user) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // Full buckets carry no information; drop them when the map grows.
    if (m_buckets.size() > 100000) {
        std::erase_if(m_buckets, [&](const auto& kv) {
            return std::chrono::duration<double>(now - kv.second.last).count() * m_rate >= m_burst;
        });
    }
    // New users start full: with burst 5, five immediate requests pass.
    auto [it, fresh] = m_buckets.try_emplace(user, bucket{m_burst, now});
    bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(m_burst, b.tokens + std::chrono::duration<double>(now - b.last).count() * m_rate);
        b.last = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace store
