/*
 * A flag that one thread sets while others poll it or sleep on it, and a map from id to the latest
 * flag. start returns the same flag that the map holds, which is how pause reaches a running
 * download.
 */
#include "packet/impl/pause_registry.hpp"

namespace quill::packet {

void StopFlag::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

bool StopFlag::is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool StopFlag::wait_for(std::chrono::steady_clock::duration duration) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so an earlier set is not missed, and a spurious
    // wake-up does not end the wait.
    return changed_.wait_for(lock, duration, [this] { return set_; });
}

std::shared_ptr<StopFlag> PauseRegistry::start(std::string_view id) {
    auto flag = std::make_shared<StopFlag>();
    std::lock_guard lock(mutex_);
    flags_.insert_or_assign(std::string(id), flag);
    return flag;
}

void PauseRegistry::pause(std::string_view id) {
    std::shared_ptr<StopFlag> flag;
    {
        std::lock_guard lock(mutex_);
        const auto it = flags_.find(id);
        if (it == flags_.end()) return;
        // The copied pointer keeps the flag alive after the unlock, even if start replaces the
        // entry meanwhile.
        flag = it->second;
    }
    flag->set();
}

PauseRegistry& pause_registry() {
    static PauseRegistry registry;
    return registry;
}

}  // namespace quill::packet
