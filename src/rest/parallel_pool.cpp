#include "rest/parallel_pool.hpp"

#include <algorithm>

namespace quill::rest {

// One running loop: chunks of indices are claimed by counting up `next`; whoever finishes the last
// index wakes the caller. Shared with the workers, so a worker that comes late still finds it alive.
struct ParallelPool::Loop {
    Loop(std::size_t indices, std::size_t chunk, ChunkFn body) : count(indices), chunk_size(chunk), fn(body) {}

    // Claims and runs chunks until none is left, or until `stop` is set (a worker of a pool that is
    // being destroyed: the caller then finishes its loop alone).
    void help(const std::atomic<bool>* stop) {
        while (stop == nullptr || !stop->load(std::memory_order_relaxed)) {
            const std::size_t begin = next.fetch_add(chunk_size, std::memory_order_relaxed);
            if (begin >= count) return;
            const std::size_t end = std::min(begin + chunk_size, count);
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    fn(begin, end);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!error) error = std::current_exception();
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            if (done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == count) {
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }

    bool exhausted() const { return next.load(std::memory_order_relaxed) >= count; }

    void wait() {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done.load(std::memory_order_acquire) == count; });
    }

    const std::size_t count;
    const std::size_t chunk_size;
    const ChunkFn fn;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    platform::Mutex mutex;
    platform::ConditionVariable finished;
    std::exception_ptr error;  // the first body's exception, under `mutex`
};

ParallelPool::ParallelPool(std::size_t workers) {
    workers = std::max<std::size_t>(workers, 1);
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

ParallelPool::~ParallelPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ParallelPool::run_chunks(std::size_t count, ChunkFn chunk) {
    if (count == 0) return;
    // Several chunks per thread, so that a slow index (a large file) does not hold up the rest.
    const std::size_t threads = workers_.size() + 1;
    const std::size_t chunk_size = std::max<std::size_t>(1, count / (threads * 16));
    auto loop = std::make_shared<Loop>(count, chunk_size, chunk);
    const bool shared = count > chunk_size;
    if (shared) {
        std::lock_guard lock(mutex_);
        loops_.push_back(loop);
    }
    if (shared) wake_.notify_all();
    loop->help(nullptr);
    if (shared) {
        std::lock_guard lock(mutex_);
        std::erase(loops_, loop);
    }
    loop->wait();
    if (loop->error) std::rethrow_exception(loop->error);
}

void ParallelPool::work() {
    const auto& stop = stopping_;
    while (true) {
        std::shared_ptr<Loop> loop;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop.load() || !loops_.empty(); });
            if (stop.load()) return;
            loop = loops_.front();
            if (loop->exhausted()) {
                loops_.pop_front();
                continue;
            }
        }
        loop->help(&stop);
        std::lock_guard lock(mutex_);
        std::erase(loops_, loop);
    }
}

ParallelPool& parallel_pool() {
    static ParallelPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace quill::rest
