#pragma once
// Failed sign-ins per client address: once an address has `limit` failures within `window`, its
// next attempts are refused at the first status until the oldest failure has aged out. Attempts
// still running count as failures until they end, so parallel connections get no more tries than
// sequential ones. Shared by every connection thread.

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

    // False when the address has used up its attempts; true starts an attempt, which must end
    // with finish().
    bool begin(std::string_view address, Clock::time_point now = Clock::now());
    void finish(std::string_view address, bool failed, Clock::time_point now = Clock::now());

private:
    struct Record {
        std::deque<Clock::time_point> failures;
        std::size_t running = 0;
    };
    void forget_old_locked(Clock::time_point now);

    const SignInLimit limit_;
    std::mutex mutex_;
    std::map<std::string, Record, std::less<>> records_;
};

// One attempt, counted as failed unless succeeded() is called before it ends.
class SignInAttempt {
public:
    SignInAttempt(FailedSignIns& limits, std::string_view address) : limits_(limits), address_(address) {}
    SignInAttempt(const SignInAttempt&) = delete;
    SignInAttempt& operator=(const SignInAttempt&) = delete;
    ~SignInAttempt() { limits_.finish(address_, !succeeded_); }
    void succeeded() { succeeded_ = true; }

private:
    FailedSignIns& limits_;
    std::string address_;
    bool succeeded_ = false;
};

}  // namespace quill::server
