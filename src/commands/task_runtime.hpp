#pragma once
// The runtime that runs every command except the inline ones. A task may block for minutes (a
// download, a running game), so a task never waits for a free worker: when none is idle, a new
// worker starts. Workers stay for the life of the runtime; their number is the largest number of
// tasks that ever ran at once, at most kMaxTasks: a page script that starts calls without end
// gets a refusal, not a thread each.

#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "platform/sync.hpp"

namespace quill::commands {

class TaskRuntime {
public:
    TaskRuntime() = default;
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;
    // Runs what is queued, then waits for every running task to end.
    ~TaskRuntime();

    // Far more than the interface ever has outstanding (a download and a game per build, a few
    // short calls).
    static constexpr std::size_t kMaxTasks = 256;

    // False, and the task dropped unrun, when kMaxTasks tasks are queued or running already.
    bool submit(std::function<void()> task);
    std::size_t worker_count() const;
    // Whether a task is queued or running.
    bool busy() const;

private:
    void work();

    mutable platform::Mutex mutex_;
    platform::ConditionVariable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

}  // namespace quill::commands
