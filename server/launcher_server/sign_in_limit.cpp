#include "sign_in_limit.hpp"

namespace quill::server {

void FailedSignIns::forget_old_locked(Clock::time_point now) {
    for (auto it = records_.begin(); it != records_.end();) {
        auto& failures = it->second.failures;
        while (!failures.empty() && now - failures.front() >= limit_.window) failures.pop_front();
        it = failures.empty() && it->second.running == 0 ? records_.erase(it) : std::next(it);
    }
}

bool FailedSignIns::begin(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_old_locked(now);
    auto it = records_.find(address);
    if (it == records_.end()) it = records_.emplace(std::string(address), Record{}).first;
    if (it->second.failures.size() + it->second.running >= limit_.limit) return false;
    ++it->second.running;
    return true;
}

void FailedSignIns::finish(std::string_view address, bool failed, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(address);
    if (it == records_.end()) return;
    --it->second.running;
    if (failed) it->second.failures.push_back(now);
    forget_old_locked(now);
}

}  // namespace quill::server
