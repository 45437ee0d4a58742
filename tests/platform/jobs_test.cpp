#include "platform/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

TEST(JobPool, ResultsComeInSubmissionOrderWhateverOrderTheyFinishIn) {
    for (int workers : {0, 1, 4}) {
        platform::job_pool pool(workers);
        platform::result_queue<int> results;
        std::atomic<bool> release{false};
        // The first job waits until every later one has finished.
        std::atomic<int> finished{0};
        results.push(pool.submit([&] {
            while (workers > 1 && !release) std::this_thread::yield();
            ++finished;
            return 0;
        }));
        for (int i = 1; i < 8; ++i)
            results.push(pool.submit([&finished, i] {
                ++finished;
                return i;
            }));
        if (workers > 1) {
            while (finished < 7) std::this_thread::yield();
            release = true;
        }
        std::vector<int> order;
        while (!results.empty()) order.push_back(results.take());
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << workers << " workers";
    }
}

TEST(JobPool, WithoutWorkersAJobRunsOnTheSubmittingThread) {
    platform::job_pool pool(0);
    const auto me = std::this_thread::get_id();
    auto where = pool.submit([] { return std::this_thread::get_id(); });
    ASSERT_EQ(where.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(where.get(), me);
}

TEST(JobPool, AJobsExceptionReachesItsResult) {
    platform::job_pool pool(2);
    platform::result_queue<int> results;
    results.push(pool.submit([]() -> int { throw std::runtime_error("bad input"); }));
    results.push(pool.submit([] { return 5; }));
    EXPECT_THROW(results.take(), std::runtime_error);
    EXPECT_EQ(results.take(), 5);
}

TEST(JobPool, TearingDownDropsQueuedJobs) {
    std::future<int> queued;
    std::atomic<bool> release{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    {
        platform::job_pool pool(1);
        auto busy = pool.submit([&] {
            while (!release) std::this_thread::yield();
            return 1;
        });
        queued = pool.submit([] { return 2; });
    }  // the running job finishes; the queued one never runs
    releaser.join();
    EXPECT_THROW(queued.get(), std::future_error);
}

// A kept result of the old pool (a planet build in the cache) must still
// arrive after the game's pool is swapped, and so must a job queued by a job.
TEST(JobPool, SwappingTheGamesPoolRunsWhatTheOldOneQueued) {
    platform::set_job_workers(1);
    std::atomic<bool> release{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    auto busy = platform::jobs().submit([&] {
        while (!release) std::this_thread::yield();
        return 1;
    });
    auto queued = platform::jobs().submit([] { return 2; });
    auto inner = std::make_shared<std::promise<int>>();
    std::future<int> from_a_job = inner->get_future();
    platform::job_pool& old = platform::jobs();
    old.run([&old, inner] { old.run([inner] { inner->set_value(3); }); });
    platform::set_job_workers(0);
    releaser.join();
    EXPECT_EQ(busy.get(), 1);
    EXPECT_EQ(queued.get(), 2);
    EXPECT_EQ(from_a_job.get(), 3);
    platform::set_job_workers(platform::job_pool::default_worker_count());
}

// Jobs queued in a batch wait for its end to wake the workers, and none is
// lost: every one runs once the batch is over, nested batches included.
TEST(JobPool, ABatchWakesTheWorkersOnceItEnds) {
    platform::job_pool pool(3);
    platform::result_queue<int> results;
    {
        const platform::job_pool::batch outer(pool);
        for (int i = 0; i < 4; ++i) results.push(pool.submit([i] { return i; }));
        const platform::job_pool::batch inner(pool);
        for (int i = 4; i < 8; ++i) results.push(pool.submit([i] { return i; }));
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(results.take(), i);
}

TEST(JobPool, DefaultSizeLeavesTheMainThreadItsCore) {
    const int n = platform::job_pool::default_worker_count();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 8);
    EXPECT_LT(n, std::max(2, static_cast<int>(std::thread::hardware_concurrency())));
}

}  // namespace
