#pragma once
// The mutex, reader-writer lock and condition variable of the launcher's threads. Where the
// standard ones are sound (Linux) they are the standard ones. In the Windows build they would sit
// on winpthreads, the posix thread model of MinGW-w64, whose mutex can lose a wake-up: a thread
// woken from a condition variable then waits forever for a mutex that no thread holds (seen under
// Wine with a dozen threads waking at once, about once in a few hundred rounds). There they are
// the system's own slim reader/writer lock and condition variable. They work with
// std::lock_guard, std::scoped_lock, std::unique_lock and (SharedMutex) std::shared_lock.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

namespace quill::platform {

#ifdef _WIN32

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

private:
    friend class ConditionVariable;
    void* lock_ = nullptr;  // an SRWLOCK: one pointer, SRWLOCK_INIT is all zero; needs no release
};

// Many readers or one writer.
class SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;
    void lock_shared() noexcept;
    bool try_lock_shared() noexcept;
    void unlock_shared() noexcept;

private:
    void* lock_ = nullptr;  // an SRWLOCK
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one() noexcept;
    void notify_all() noexcept;

    void wait(std::unique_lock<Mutex>& lock);
    template <class Ready>
    void wait(std::unique_lock<Mutex>& lock, Ready ready) {
        while (!ready()) wait(lock);
    }
    // Whether `ready` holds, waiting at most `duration` for it.
    template <class Rep, class Period, class Ready>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::duration<Rep, Period> duration, Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::ceil<std::chrono::steady_clock::duration>(duration);
        while (!ready()) {
            if (!wait_until(lock, deadline)) return ready();
        }
        return true;
    }

private:
    // False once `deadline` has passed; true after a wake-up (which may be spurious) before it.
    bool wait_until(std::unique_lock<Mutex>& lock, std::chrono::steady_clock::time_point deadline);

    void* condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, all zero when initialised
};

#else

using Mutex = std::mutex;
using SharedMutex = std::shared_mutex;
using ConditionVariable = std::condition_variable;

#endif

}  // namespace quill::platform
