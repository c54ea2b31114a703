#include "sign_in_limit.hpp"

namespace quill::server {

void FailedSignIns::forget_old_locked(Clock::time_point now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= limit_.window) times.pop_front();
        it = times.empty() ? failures_.erase(it) : std::next(it);
    }
}

bool FailedSignIns::blocked(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_old_locked(now);
    const auto it = failures_.find(address);
    return it != failures_.end() && it->second.size() >= limit_.limit;
}

void FailedSignIns::record(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_old_locked(now);
    auto& times = failures_[std::string(address)];
    times.push_back(now);
    // Attempts that raced past the check add nothing beyond the limit.
    while (times.size() > limit_.limit) times.pop_front();
}

}  // namespace quill::server
