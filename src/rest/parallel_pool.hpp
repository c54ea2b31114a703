#pragma once
// A pool of worker threads for CPU- and disk-bound loops over indices (folder creation, renames,
// file digests). A loop blocks its caller until every index has run; the caller works on its own
// loop meanwhile, so a loop started from inside another loop's body (or with every worker busy)
// always finishes. Results of `map` keep the order of the indices.

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/sync.hpp"

namespace quill::rest {

class ParallelPool {
public:
    // `workers` threads (at least one).
    explicit ParallelPool(std::size_t workers);
    ParallelPool(const ParallelPool&) = delete;
    ParallelPool& operator=(const ParallelPool&) = delete;
    // Joins the workers; no loop may be running.
    ~ParallelPool();

    std::size_t worker_count() const { return workers_.size(); }

    // Runs `body(i)` once for every i in [0, count), spread over the workers and the calling thread,
    // and returns when all have run. When a body throws, the indices not yet started are skipped
    // and the first exception is rethrown here, on the calling thread, once no body runs any more.
    template <class Body>
    void for_each_index(std::size_t count, Body&& body) {
        run(count, [&body](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) body(i);
        });
    }

    // The results of `fn(i)` for i in [0, count), in index order.
    template <class Fn>
    auto map(std::size_t count, Fn&& fn) -> std::vector<std::invoke_result_t<Fn&, std::size_t>> {
        using Result = std::invoke_result_t<Fn&, std::size_t>;
        std::vector<std::optional<Result>> slots(count);
        for_each_index(count, [&](std::size_t i) { slots[i].emplace(fn(i)); });
        std::vector<Result> results;
        results.reserve(count);
        for (auto& slot : slots) results.push_back(std::move(*slot));
        return results;
    }

private:
    // A chunk runner that borrows the caller's loop body; the caller outlives every call to it.
    class ChunkFn {
    public:
        template <class F>
            requires(!std::is_same_v<std::remove_cv_t<F>, ChunkFn>)
        explicit ChunkFn(F& f)
            : object_(&f), call_([](void* object, std::size_t begin, std::size_t end) { (*static_cast<F*>(object))(begin, end); }) {}
        void operator()(std::size_t begin, std::size_t end) const { call_(object_, begin, end); }

    private:
        void* object_;
        void (*call_)(void*, std::size_t, std::size_t);
    };

    struct Loop;

    template <class F>
    void run(std::size_t count, F&& chunk) {
        run_chunks(count, ChunkFn(chunk));
    }
    void run_chunks(std::size_t count, ChunkFn chunk);
    void work();

    platform::Mutex mutex_;
    platform::ConditionVariable wake_;
    std::deque<std::shared_ptr<Loop>> loops_;  // loops that still have chunks to hand out
    std::atomic<bool> stopping_{false};  // workers stop between chunks once it is set
    std::vector<std::thread> workers_;  // last: started once the rest exists
};

// The process-wide pool: one worker per logical processor, started on first use.
ParallelPool& parallel_pool();

}  // namespace quill::rest
