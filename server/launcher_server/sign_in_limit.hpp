#pragma once
// Failed sign-ins per client address: once an address has `limit` failures within `window`, its
// next attempts are refused at the first status until the oldest failure has aged out. Shared by
// every connection thread.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace quill::server {

struct SignInLimit {
    std::size_t limit = 5;
    std::chrono::seconds window{600};
};

class FailedSignIns {
public:
    using Clock = std::chrono::steady_clock;

    explicit FailedSignIns(SignInLimit limit) : limit_(limit) {}

    bool blocked(std::string_view address, Clock::time_point now = Clock::now());
    void record(std::string_view address, Clock::time_point now = Clock::now());

private:
    void forget_old_locked(Clock::time_point now);

    const SignInLimit limit_;
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>, std::less<>> failures_;
};

}  // namespace quill::server
