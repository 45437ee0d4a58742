/*
 * Runs queued jobs on worker threads, or inline in run() when the pool has none. run() puts a job
 * in m_queue and counts it in m_unfinished, work_loop() takes it out and counts it down when it is
 * done, and finish() waits for that count to reach zero. m_mutex guards the queue, the count and
 * the stop flag.
 */
#include "platform/jobs.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/log.h"

namespace platform {

int job_pool::default_worker_count() {
    if (!threads_available()) return 0;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when it cannot tell; the clamp turns that -1 into 0
    // workers. 4 cores give 3, 16 give 8.
    return std::clamp(cores - 1, 0, 8);
}

bool job_pool::threads_available() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

job_pool::job_pool(int workers) {
    if (!threads_available()) workers = 0;
    for (int i = 0; i < workers; ++i) m_threads.emplace_back([this] { work_loop(); });
}

job_pool::~job_pool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

namespace {

thread_local int t_batch_depth = 0;
thread_local bool t_batch_queued = false;

}  // namespace

job_pool::batch::batch(job_pool& pool) : m_pool(pool) {
    ++t_batch_depth;
}

job_pool::batch::~batch() {
    // Batches nest: only the outermost one on this thread wakes the workers, and only if something
    // was queued.
    if (--t_batch_depth > 0 || !t_batch_queued) return;
    t_batch_queued = false;
    m_pool.m_wake.notify_all();
}

void job_pool::run(std::function<void()> job) {
    if (m_threads.empty()) {
        job();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_queue.push_back(std::move(job));
        // Counted under the same lock as the push, so no worker can finish the job before it is
        // counted.
        ++m_unfinished;
    }
    if (t_batch_depth > 0)
        t_batch_queued = true;
    else
        m_wake.notify_one();
}

namespace {

// Workers yield to the main thread: a frame must not wait for a core while
// the workers build what later frames need. Best effort; what the jobs
// produce never depends on it.
void lower_worker_priority() {
#if defined(__linux__)
    const int tid = static_cast<int>(gettid());
    // getpriority() may rightly return -1, so only errno tells failure. A nice value of 0 becomes
    // 5; 16 stops at 19.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::min(nice + 5, 19));
#endif
}

}  // namespace

void job_pool::work_loop() {
    lower_worker_priority();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping wins over a filled queue, so teardown waits only for jobs already running.
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            log_error(cat("job: ", e.what()));
        } catch (...) {
            log_error("job: unknown exception");
        }
        // Counted down only now: a job that queues another counts that one up first.
        const std::lock_guard lock(m_mutex);
        if (--m_unfinished == 0) m_idle.notify_all();
    }
}

void job_pool::finish() {
    m_wake.notify_all();  // jobs an open batch holds back
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_unfinished == 0; });
}

namespace {

std::unique_ptr<job_pool>& pool_slot() {
    static std::unique_ptr<job_pool> pool;
    return pool;
}

}  // namespace

job_pool& jobs() {
    auto& pool = pool_slot();
    if (!pool) pool = std::make_unique<job_pool>(job_pool::default_worker_count());
    return *pool;
}

void set_job_workers(int workers) {
    auto& pool = pool_slot();
    // Needed before the reset, because the destructor drops whatever is still queued.
    if (pool) pool->finish();
    pool.reset();
    pool = std::make_unique<job_pool>(std::max(workers, 0));
}

}  // namespace platform
