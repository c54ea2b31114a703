/*
 * Numbers events as they are appended and hands them to pollers in batches. lock_ guards the queue
 * and the counter; append wakes waiting pollers after releasing it.
 */
#include "event_log.hpp"

#include <algorithm>

namespace quill::e2e {

void EventLog::append(std::string name, Json payload) {
    {
        std::lock_guard guard(lock_);
        events_.push_back(LoggedEvent{next_seq_++, std::move(name), std::move(payload)});
        if (events_.size() > capacity_) events_.pop_front();
    }
    appended_.notify_all();
}

EventBatch EventLog::poll(std::optional<std::uint64_t> from, std::chrono::milliseconds wait) {
    std::unique_lock guard(lock_);
    if (!from) return EventBatch{next_seq_, {}, 0};
    // A number from the future (a poller of an earlier bridge) starts over at the present.
    const std::uint64_t start = std::min(*from, next_seq_);
    // Returns at once if older events are waiting; a timeout gives an empty batch.
    appended_.wait_for(guard, wait, [&] { return next_seq_ > start; });
    return collect(start);
}

EventBatch EventLog::collect(std::uint64_t from) const {
    EventBatch batch{next_seq_, {}, 0};
    const std::uint64_t oldest = events_.empty() ? next_seq_ : events_.front().seq;
    // With capacity 4096 and 5000 events appended, the oldest is 904, so a poller asking from 900
    // missed 4.
    if (from < oldest) batch.missed = oldest - from;
    for (const LoggedEvent& event : events_) {
        if (event.seq >= from) batch.events.push_back(event);
    }
    return batch;
}

}  // namespace quill::e2e
