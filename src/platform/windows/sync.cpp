/*
 * Locks and a condition variable built on Windows' slim reader/writer locks. The whole state of
 * each object is one pointer-sized word inside it, so nothing is created or freed. Mutex and
 * SharedMutex lock exclusively through the same calls, and a waiting ConditionVariable reaches
 * through the caller's unique_lock to the word of its Mutex.
 */
#include "platform/sync.hpp"

#include <windows.h>

#include <algorithm>

namespace quill::platform {
namespace {

// The casts below reinterpret a void* in place, so a size or alignment that differed would corrupt
// neighbouring memory.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) <= alignof(void*));
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*) && alignof(CONDITION_VARIABLE) <= alignof(void*));

// The system's functions only ever see these through a pointer; the storage is a zeroed pointer,
// which is the initial value of both.
SRWLOCK* srw(void*& storage) { return reinterpret_cast<SRWLOCK*>(&storage); }
CONDITION_VARIABLE* condition(void*& storage) { return reinterpret_cast<CONDITION_VARIABLE*>(&storage); }

}  // namespace

// Not recursive: a thread that locks again while holding the lock blocks itself for good.
void Mutex::lock() noexcept { ::AcquireSRWLockExclusive(srw(lock_)); }
bool Mutex::try_lock() noexcept { return ::TryAcquireSRWLockExclusive(srw(lock_)) != 0; }
void Mutex::unlock() noexcept { ::ReleaseSRWLockExclusive(srw(lock_)); }

void SharedMutex::lock() noexcept { ::AcquireSRWLockExclusive(srw(lock_)); }
bool SharedMutex::try_lock() noexcept { return ::TryAcquireSRWLockExclusive(srw(lock_)) != 0; }
void SharedMutex::unlock() noexcept { ::ReleaseSRWLockExclusive(srw(lock_)); }
void SharedMutex::lock_shared() noexcept { ::AcquireSRWLockShared(srw(lock_)); }
bool SharedMutex::try_lock_shared() noexcept { return ::TryAcquireSRWLockShared(srw(lock_)) != 0; }
void SharedMutex::unlock_shared() noexcept { ::ReleaseSRWLockShared(srw(lock_)); }

void ConditionVariable::notify_one() noexcept { ::WakeConditionVariable(condition(condition_)); }
void ConditionVariable::notify_all() noexcept { ::WakeAllConditionVariable(condition(condition_)); }

// The caller must hold `lock`, and holds it again on return. Wake-ups can be spurious, so the
// condition is checked in a loop.
void ConditionVariable::wait(std::unique_lock<Mutex>& lock) {
    ::SleepConditionVariableSRW(condition(condition_), srw(lock.mutex()->lock_), INFINITE, 0);
}

bool ConditionVariable::wait_until(std::unique_lock<Mutex>& lock, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now >= deadline) return false;
    // Whole milliseconds, rounded up so that a wait never ends before the deadline; below INFINITE.
    const auto left = ceil<milliseconds>(deadline - now).count();
    const auto ms = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    ::SleepConditionVariableSRW(condition(condition_), srw(lock.mutex()->lock_), ms, 0);
    // The clock decides, not the cause of waking: true may be a spurious wake-up, false may hide a
    // notification, so the caller checks its condition either way.
    return steady_clock::now() < deadline;
}

}  // namespace quill::platform
