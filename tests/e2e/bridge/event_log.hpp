#pragma once
// What the command layer emitted, numbered in order, for the page to fetch by long polling. Only
// the latest events are kept; a poller that fell behind further is told how many it missed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace quill::e2e {

struct LoggedEvent {
    std::uint64_t seq = 0;
    std::string name;
    Json payload;
};

struct EventBatch {
    std::uint64_t next = 0;  // ask from here next time
    std::vector<LoggedEvent> events;
    std::uint64_t missed = 0;  // events that were dropped before this poller saw them
};

class EventLog {
public:
    explicit EventLog(std::size_t capacity = 4096) : capacity_(capacity) {}

    // Callable from any thread (the emit sink).
    void append(std::string name, Json payload);

    // The events numbered `from` and later, waiting up to `wait` for the first one. No `from`:
    // nothing yet, only where the log stands now, so that a new page starts with what comes next.
    EventBatch poll(std::optional<std::uint64_t> from, std::chrono::milliseconds wait);

private:
    EventBatch collect(std::uint64_t from) const;

    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable appended_;
    std::deque<LoggedEvent> events_;
    std::uint64_t next_seq_ = 0;
};

}  // namespace quill::e2e
