#pragma once
// A value built once, on first use, by whichever thread gets there first; threads arriving while
// it is being built wait for it. Afterwards reads take no lock. Built on the platform's mutex, not
// std::call_once: in the Windows build that sits on winpthreads (sync.hpp says why not). A build
// that throws leaves the value unbuilt, and the next caller tries again. Its constructor is
// constexpr, so a process-wide one can be constinit and needs no guarded static either.

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/sync.hpp"

namespace quill::platform {

template <class T>
class Lazy {
public:
    constexpr explicit Lazy(T (*build)()) : build_(build) {}

    const T& get() const {
        if (!built_.load(std::memory_order_acquire)) {
            const std::lock_guard lock(mutex_);
            if (!built_.load(std::memory_order_relaxed)) {
                value_.emplace(build_());
                built_.store(true, std::memory_order_release);
            }
        }
        return *value_;
    }

private:
    T (*build_)();
    mutable platform::Mutex mutex_;
    mutable std::atomic<bool> built_{false};
    mutable std::optional<T> value_;
};

}  // namespace quill::platform
