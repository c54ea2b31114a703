/*
 * Checks the pool's loop and map: each index runs once, results come back in index order, work
 * reaches a second thread, nested and concurrent calls finish, and an exception comes out at the
 * caller. Threads meet in atomics or under a mutex, and results are read after the loop has
 * returned or the calling threads are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/sync.hpp"
#include "rest/parallel_pool.hpp"

using namespace quill::rest;

namespace {

TEST(ParallelPool, EveryIndexRunsExactlyOnce) {
    for (const std::size_t workers : {1u, 3u}) {
        ParallelPool pool(workers);
        // No work, one index, fewer or more indices than threads, and a large count that does not
        // divide evenly.
        for (const std::size_t count : {0u, 1u, 2u, 7u, 10007u}) {
            std::vector<std::atomic<int>> runs(count);
            pool.for_each_index(count, [&](std::size_t i) { runs[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
        }
    }
}

TEST(ParallelPool, MapKeepsTheOrderOfTheIndices) {
    ParallelPool pool(3);
    const auto squares = pool.map(5000, [](std::size_t i) { return std::to_string(i * i); });
    ASSERT_EQ(squares.size(), 5000u);
    for (std::size_t i = 0; i < squares.size(); ++i) ASSERT_EQ(squares[i], std::to_string(i * i));
    EXPECT_TRUE(pool.map(0, [](std::size_t i) { return i; }).empty());
}

TEST(ParallelPool, WorkIsSharedWithTheWorkers) {
    ParallelPool pool(2);
    quill::platform::Mutex mutex;
    std::set<std::thread::id> threads;
    // Each body waits (polling, bounded) until a second thread has joined, so the caller cannot do
    // it all alone.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With 64 indices and the 30 s limit shared by all bodies, a pool that never used its workers
    // fails the check below instead of hanging.
    pool.for_each_index(64, [&](std::size_t) {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        while (std::chrono::steady_clock::now() < give_up) {
            {
                std::lock_guard lock(mutex);
                if (threads.size() >= 2) break;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_GE(threads.size(), 2u);
}

TEST(ParallelPool, NestedLoopsAndConcurrentCallersFinish) {
    // With one worker and three callers, each body starting a loop of its own, a pool whose
    // waiting threads did no work could block for ever.
    for (const std::size_t workers : {1u, 2u}) {
        ParallelPool pool(workers);
        std::atomic<std::size_t> total{0};
        std::vector<std::thread> callers;
        for (int c = 0; c < 3; ++c) {
            callers.emplace_back([&] {
                pool.for_each_index(8, [&](std::size_t) {
                    const auto inner = pool.map(100, [](std::size_t j) { return j; });
                    total.fetch_add(std::accumulate(inner.begin(), inner.end(), std::size_t{0}));
                });
            });
        }
        for (auto& caller : callers) caller.join();
        // The numbers 0 to 99 add up to 4950, added once for each of 3 callers times 8 bodies:
        // 118800.
        EXPECT_EQ(total.load(), 3u * 8u * 4950u);
    }
}

TEST(ParallelPool, ABodysExceptionReachesTheCallerAndThePoolGoesOn) {
    ParallelPool pool(2);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.for_each_index(1000,
                                     [&](std::size_t i) {
                                         ran.fetch_add(1);
                                         if (i == 3) throw std::runtime_error("index 3");
                                     }),
                 std::runtime_error);
    // Index 3 is counted before it throws, so one is certain; how many other bodies ran depends on
    // timing.
    EXPECT_GE(ran.load(), 1);
    const auto after = pool.map(100, [](std::size_t i) { return i + 1; });
    // 1 to 100 add up to 5050, so no index was lost after the exception.
    EXPECT_EQ(std::accumulate(after.begin(), after.end(), std::size_t{0}), 5050u);
}

TEST(ParallelPool, TheProcessWidePoolHasOneWorkerPerLogicalProcessor) {
    EXPECT_EQ(&parallel_pool(), &parallel_pool());
    // hardware_concurrency may return 0 when the number is unknown; one worker is expected then.
    EXPECT_EQ(parallel_pool().worker_count(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
