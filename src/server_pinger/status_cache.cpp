/*
 * Remembers server answers by address and port, and counts the helper threads out on loan. The
 * public methods take the one mutex themselves, while make_room relies on store already holding
 * it.
 */
#include "server_pinger/status_cache.hpp"

#include <algorithm>

namespace quill::server_pinger {

std::optional<ServerStatus> ServerStatusCache::fresh(const std::string& addr, std::int32_t port, TimePoint now) const {
    const auto key = std::make_pair(addr, port);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    // Whole seconds, rounded down: an entry aged 299.9 s counts 299 and is still fresh, at 300.0 s
    // it is not.
    const auto age = found->second.stored_at > now ? std::chrono::seconds(0)
                                                   : std::chrono::duration_cast<std::chrono::seconds>(now - found->second.stored_at);
    if (age >= kFreshFor) return std::nullopt;
    return found->second.status;
}

void ServerStatusCache::store(const std::string& addr, std::int32_t port, const ServerStatus& status, TimePoint stored_at) {
    auto key = std::make_pair(addr, port);  // copied before locking: nothing that can fail waits on the lock
    std::lock_guard lock(mutex_);
    // Overwriting a known key does not grow the map, so it evicts nothing.
    if (entries_.size() >= kMaxEntries && !entries_.contains(key)) make_room(stored_at);
    entries_.insert_or_assign(std::move(key), Entry{status, stored_at});
}

void ServerStatusCache::make_room(TimePoint now) {
    std::erase_if(entries_, [now](const auto& entry) { return entry.second.stored_at + kFreshFor <= now; });
    if (entries_.size() < kMaxEntries) return;
    // The map still holds at least kMaxEntries here, so there is an oldest entry to erase.
    const auto oldest = std::ranges::min_element(entries_, {}, [](const auto& entry) { return entry.second.stored_at; });
    entries_.erase(oldest);
}

std::size_t ServerStatusCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

ServerStatusCache& server_status_cache() {
    static ServerStatusCache cache;
    return cache;
}

std::size_t ServerStatusCache::take_helpers(std::size_t wanted, std::size_t limit) {
    std::lock_guard lock(mutex_);
    // With a limit of 255, 200 running and 100 wanted, 55 are granted. The comparison keeps the
    // unsigned subtraction from wrapping.
    const std::size_t granted = std::min(wanted, limit > helpers_running_ ? limit - helpers_running_ : 0);
    helpers_running_ += granted;
    return granted;
}

void ServerStatusCache::give_back_helpers(std::size_t count) {
    std::lock_guard lock(mutex_);
    // Clamped so that the count cannot wrap below zero.
    helpers_running_ -= std::min(count, helpers_running_);
}

}  // namespace quill::server_pinger
