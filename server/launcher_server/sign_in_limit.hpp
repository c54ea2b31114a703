#pragma once
// Failed sign-ins per client address: once an address has `limit` failures within `window`, its
// next attempts are refused at the first status until the oldest failure has aged out. Only
// attempts that sent a login and a password count (a connection that goes silent after the
// handshake costs nobody a try); those still running count as failures until they end, so
// parallel connections get no more tries than sequential ones. Each address and login also has a
// growing back-off: the n-th recent failure makes the next check of that login from that address
// wait backoff_unit * 2^(n-1), at most max_backoff. (The refusal comes at the first status, before
// the login is known, so the lockout itself is per address.) Shared by every connection thread.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <algorithm>

namespace quill::server {

struct SignInLimit {
    std::size_t limit = 5;
    std::chrono::seconds window{600};
    std::chrono::milliseconds backoff_unit{1000};
    std::chrono::milliseconds max_backoff{30000};
};

struct FailedSignInsRecord {
    std::deque<std::chrono::steady_clock::time_point> failures;
    std::size_t running = 0;
};

class FailedSignIns {
public:
    using Clock = std::chrono::steady_clock;

    explicit FailedSignIns(SignInLimit limit) : limit_(limit) {}

    // Whether the address has attempts left (nothing is counted yet).
    bool allowed(std::string_view address, Clock::time_point now = Clock::now());
    // False when the address has used up its attempts; true starts an attempt, which must end
    // with finish().
    bool begin(std::string_view address, Clock::time_point now = Clock::now());
    void finish(std::string_view address, bool failed, Clock::time_point now = Clock::now());
    // How long to wait before checking `login`'s password from `address`, and noting a failure of it.
    std::chrono::milliseconds backoff(std::string_view address, std::string_view login, Clock::time_point now = Clock::now());
    void note_failure(std::string_view address, std::string_view login, Clock::time_point now = Clock::now());

private:
    using Record = FailedSignInsRecord;
    void forget_old_locked(Clock::time_point now);

    const SignInLimit limit_;
    std::mutex mutex_;
    std::map<std::string, Record, std::less<>> records_;
    std::map<std::string, Record, std::less<>> login_records_;  // by address + "\n" + login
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
