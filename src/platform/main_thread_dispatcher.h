#pragma once
// Work handed to the main thread from other threads (the online store's
// request completions). post() from any thread; run_pending() on the main
// thread runs what was posted, in posting order.

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class main_thread_dispatcher {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    // Runs everything posted before the call; work posted meanwhile waits
    // for the next call. Returns how many ran.
    int run_pending() {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard lock(m_mutex);
            now.swap(m_queue);
        }
        for (auto& w : now) w();
        return static_cast<int>(now.size());
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace platform
