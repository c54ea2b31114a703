#pragma once
// std::latch's job on a mutex and a condition variable. std::latch waits through
// std::atomic::wait, which g++ 12's library can leave asleep after the last count_down where the
// system has no futex to wait on (the Windows build: GCC bug 106183), and a test then hangs.

#include <cstddef>

#include "platform/sync.hpp"

namespace quill::test {

class Countdown {
public:
    explicit Countdown(std::size_t count) : count_(count) {}

    void count_down() {
        std::lock_guard lock(mutex_);
        if (count_ > 0 && --count_ == 0) reached_zero_.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex_);
        reached_zero_.wait(lock, [this] { return count_ == 0; });
    }

private:
    platform::Mutex mutex_;
    platform::ConditionVariable reached_zero_;
    std::size_t count_;
};

}  // namespace quill::test
