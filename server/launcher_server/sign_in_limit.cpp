/*
 * Counts recent failed sign-ins in two maps under one mutex: by address for the lockout, by
 * address and login for the back-off. begin() reserves a try and finish() releases it, recording
 * any failure; backoff() and note_failure() use the second map. Entries that have outlived the
 * window are dropped during these calls, so no timer is needed.
 */
#include "sign_in_limit.hpp"

namespace quill::server {

namespace {

void forget(std::map<std::string, FailedSignInsRecord, std::less<>>& records, std::chrono::seconds window,
            FailedSignIns::Clock::time_point now) {
    for (auto it = records.begin(); it != records.end();) {
        auto& failures = it->second.failures;
        while (!failures.empty() && now - failures.front() >= window) failures.pop_front();
        // A record with a running attempt stays even without failures, since finish() must find it
        // to lower the count.
        it = failures.empty() && it->second.running == 0 ? records.erase(it) : std::next(it);
    }
}

std::string login_key(std::string_view address, std::string_view login) {
    return std::string(address) + "\n" + std::string(login);
}

}  // namespace

void FailedSignIns::forget_old_locked(Clock::time_point now) {
    forget(records_, limit_.window, now);
    forget(login_records_, limit_.window, now);
}

bool FailedSignIns::allowed(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_old_locked(now);
    const auto it = records_.find(address);
    return it == records_.end() || it->second.failures.size() + it->second.running < limit_.limit;
}

std::chrono::milliseconds FailedSignIns::backoff(std::string_view address, std::string_view login, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_old_locked(now);
    const auto it = login_records_.find(login_key(address, login));
    if (it == login_records_.end() || it->second.failures.empty()) return std::chrono::milliseconds(0);
    // With the defaults three failures give 1,000 ms * 2^2 = 4 s; six would give 32 s and are cut
    // to 30 s. The cap of 20 keeps the shift within 64 bits.
    const auto doublings = std::min<std::size_t>(it->second.failures.size() - 1, 20);
    return std::min(limit_.backoff_unit * (std::int64_t{1} << doublings), limit_.max_backoff);
}

void FailedSignIns::note_failure(std::string_view address, std::string_view login, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    login_records_[login_key(address, login)].failures.push_back(now);
    forget_old_locked(now);
}

bool FailedSignIns::begin(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_old_locked(now);
    auto it = records_.find(address);
    if (it == records_.end()) it = records_.emplace(std::string(address), Record{}).first;
    // Test and increment share one lock: with four failures and a limit of 5, only one of two
    // parallel attempts gets in.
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
