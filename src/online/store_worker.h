#pragma once
// One thread that runs the store's requests one after another, in the
// order they were pushed, so a write is always seen by the reads after it.
// Destroying the worker waits for the running request and drops the queued
// ones. Declare it after everything its jobs use. The browser build, which
// has no threads, runs each job inside push() instead
// (store_worker_inline.cpp).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace online {

class store_worker {
public:
    store_worker();
    ~store_worker();
    store_worker(const store_worker&) = delete;
    store_worker& operator=(const store_worker&) = delete;

    void push(std::function<void()> job);
    // Returns once every job pushed so far has run. Not from inside a job.
    void finish();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;  // a job is out of the queue and not done
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace online
