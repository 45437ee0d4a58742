#pragma once
// A fixed pool of worker threads for long pure work (planet bodies, terrain
// pieces), and the main-thread queue their results come back through.
//
// A job is a plain function over inputs it owns: nothing it touches is
// shared with the main thread while it runs. Its result waits in a
// result_queue, which hands results out in the order the jobs were
// submitted, never in the order they finished, so what the game does with
// them cannot depend on thread timing; callers take a result on a frame
// fixed in advance, waiting if it is late, never "when it is ready". With no workers a job runs at once,
// on the submitting thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class job_pool {
public:
    // All cores but the main thread's, at most 8.
    static int default_worker_count();
    // False in a build without threads (the browser's): every pool there
    // has no workers and runs its jobs inline, with the same results.
    static bool threads_available();

    explicit job_pool(int workers);
    // Jobs still queued are dropped (their results never arrive); running
    // ones finish first.
    ~job_pool();
    job_pool(const job_pool&) = delete;
    job_pool& operator=(const job_pool&) = delete;

    int worker_count() const { return static_cast<int>(m_threads.size()); }

    // Runs `job` on a worker (at once without workers). Workers may queue
    // further jobs from inside one; a pool being torn down drops them.
    void run(std::function<void()> job);

    // Returns once every queued job, and every job they queued, has run.
    // Not from inside a job of this pool.
    void finish();

    // The job's result (or its exception) once it has run.
    template <class F>
    auto submit(F work) -> std::future<decltype(work())> {
        using result = decltype(work());
        auto task = std::make_shared<std::packaged_task<result()>>(std::move(work));
        std::future<result> done = task->get_future();
        run([task] { (*task)(); });
        return done;
    }

    // Jobs queued on this thread while a batch lives wake the workers once,
    // when it ends: each wake can cost the queuing thread its core.
    class batch {
    public:
        explicit batch(job_pool& pool);
        ~batch();
        batch(const batch&) = delete;
        batch& operator=(const batch&) = delete;

    private:
        job_pool& m_pool;
    };

private:
    void work_loop();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    size_t m_unfinished = 0;  // queued or running
    bool m_stopping = false;
};

// The game's pool: default_worker_count() workers until set_job_workers.
job_pool& jobs();
// Replaces the game's pool. The old one runs what it has queued first, so
// no result promised by it is lost (kept planet builds included). Main
// thread.
void set_job_workers(int workers);

// Results of one owner's jobs in submission order. Main thread only.
template <class T>
class result_queue {
public:
    void push(std::future<T> job) { m_jobs.push_back(std::move(job)); }
    size_t size() const { return m_jobs.size(); }
    bool empty() const { return m_jobs.empty(); }

    // The oldest result, waiting for it.
    T take() {
        std::future<T> f = std::move(m_jobs.front());
        m_jobs.pop_front();
        return f.get();
    }

private:
    std::deque<std::future<T>> m_jobs;
};

}  // namespace platform
