/*
 * Runs queued jobs on one thread with the mutex released, while two conditions signal new work to
 * the thread and an idle queue to finish().
 */
#include "online/store_worker.h"

namespace online {

store_worker::store_worker() : m_thread([this] { work(); }) {}

store_worker::~store_worker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_idle.notify_all();
    m_thread.join();
}

void store_worker::push(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void store_worker::finish() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_stopping || (m_jobs.empty() && !m_running); });
}

void store_worker::work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // Cleared under the same lock that tests the queue, so finish() cannot return between
            // taking a job out and completing it.
            m_running = false;
            if (m_jobs.empty()) m_idle.notify_all();
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
        }
        // Runs unlocked, so push() never waits for a job.
        job();
    }
}

}  // namespace online
