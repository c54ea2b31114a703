#include "commands/task_runtime.hpp"

namespace quill::commands {

TaskRuntime::~TaskRuntime() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

bool TaskRuntime::submit(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (running_ + queue_.size() >= kMaxTasks) return false;
    queue_.push_back(std::move(task));
    // Idle workers that were already woken for earlier tasks are not counted twice: a worker stops
    // being idle the moment it takes a task, under this same lock.
    // While stopping, the worker that submitted this task picks it up when it is done.
    if (idle_ < queue_.size() && !stopping_) {
        workers_.emplace_back([this] { work(); });
    } else {
        wake_.notify_one();
    }
    return true;
}

bool TaskRuntime::busy() const {
    std::lock_guard lock(mutex_);
    return running_ > 0 || !queue_.empty();
}

std::size_t TaskRuntime::worker_count() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void TaskRuntime::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;  // stopping, and nothing left to run
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        task();
        task = nullptr;  // release what the task captured before waiting again
        lock.lock();
        --running_;
    }
}

}  // namespace quill::commands
