// The glass lighting's worker pool: thread counts from the variable, every item run exactly once
// whatever the pool and job sizes, the caller working along, and clean shutdown.
#include "render/core/glowpool.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

// Without the variable the count is half the hardware threads, held between 1 and 8: 64 gives 32
// and then 8, and 1 gives 0 and then 1. A set variable wins over the hardware, with the same
// limits. Text that is not wholly a number means 1, not the default, while a number too long for
// an integer still ends at 8.
TEST(GlowPool, ConfiguredThreads)
{
    struct Case {
        const char* name;
        unsigned hardware;
        std::optional<std::string> variable;
        int total;
    };
    const Case cases[] = {
        {"half the hardware", 8, std::nullopt, 4},
        {"many cores", 64, std::nullopt, 8},
        {"one core", 1, std::nullopt, 1},
        {"one", 8, "1", 1},
        {"twenty", 8, "20", 8},
        {"nine", 2, "9", 8},
        {"three", 16, "3", 3},
        {"zero", 8, "0", 1},
        {"negative", 8, "-4", 1},
        {"not a number", 8, "four", 1},
        {"trailing text", 8, "4x", 1},
        {"empty", 8, "", 1},
        {"huge", 8, "99999999999999999999", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glow::WorkerPool::configuredThreads(c.hardware, c.variable), c.total);
    }
    // The shared pool depends on the machine and its environment, so only the range can be
    // checked.
    const int processThreads = glow::WorkerPool::process().threadCount();
    EXPECT_GE(processThreads, 1);
    EXPECT_LE(processThreads, 8);
}

TEST(GlowPool, EveryItemRunsOnceForEachPoolAndJobSize)
{
    // The caller counts as one of the threads, so a pool asked for 0 still reports 1 and runs its
    // items.
    for (int threads : {0, 1, 2, 4, 8}) {
        glow::WorkerPool pool(threads);
        EXPECT_EQ(pool.threadCount(), std::max(threads, 1));
        for (int count : {-3, 0, 1, 2, 7, 16, 1000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
            // Atomics cannot be moved, so the vector is built at its final size. For a negative
            // count it is empty, and the job must not be called at all.
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(std::max(count, 0)));
            pool.run(count, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
            for (auto& h : hits)
                ASSERT_EQ(h.load(), 1);
        }
    }
}

TEST(GlowPool, SingleThreadRunsInOrderOnTheCaller)
{
    // The vector and the set are filled without a lock. That is allowed only because a pool of one
    // does all its work on the calling thread.
    glow::WorkerPool pool(1);
    std::vector<int> order;
    std::set<std::thread::id> ids;
    pool.run(40, [&](int i) {
        order.push_back(i);
        ids.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(order.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(GlowPool, StressManyJobsOfRandomCounts)
{
    glow::WorkerPool pool(8);
    // A fixed seed repeats the same job sizes on each run, so a failing job number can be
    // reproduced.
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> counts(0, 300);
    // The random counts include 300 itself, whose last item is 299, so 300 counters are just
    // enough.
    std::vector<std::atomic<int>> hits(300);
    for (int job = 0; job < 2000; ++job) {
        const int count = counts(rng);
        for (auto& h : hits)
            h.store(0, std::memory_order_relaxed);
        std::atomic<long> sum{0};
        pool.run(count, [&](int i) {
            hits[static_cast<std::size_t>(i)].fetch_add(1, std::memory_order_relaxed);
            sum.fetch_add(i, std::memory_order_relaxed);
        });
        // Everything the job did is visible once run returns.
        ASSERT_EQ(sum.load(), static_cast<long>(count) * (count - 1) / 2) << "job " << job;
        // Counters past the job's size are checked as well, which catches items left over from an
        // earlier, larger job.
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), i < count ? 1 : 0) << "job " << job;
    }
}

TEST(GlowPool, ShutsDownCleanlyIdleOrAfterWork)
{
    std::atomic<int> total{0};
    for (int round = 0; round < 50; ++round) {
        // Sizes cycle from 1 to 8. Odd rounds work on pools of 2, 4, 6 or 8 threads, and even
        // rounds destroy pools of 1, 3, 5 or 7 that never had a job.
        auto pool = std::make_unique<glow::WorkerPool>(1 + round % 8);
        if (round % 2)
            pool->run(round, [&](int) { total.fetch_add(1); });
        pool.reset();
    }
    int expected = 0;
    for (int round = 1; round < 50; round += 2)
        expected += round;
    EXPECT_EQ(total.load(), expected);
}
