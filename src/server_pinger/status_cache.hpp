#pragma once
// The process-wide memory of game server answers: each (address, port) answer, good or zero, is
// reused for 300 seconds. One mutex guards the map; it is held for one lookup or one store, never
// during network work, and always through a scoped lock, so a failure inside (an allocation)
// unwinds with the mutex released and leaves the map as it was: later calls are unaffected.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/sync.hpp"
#include "server_pinger/server_status.hpp"

namespace quill::server_pinger {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

class ServerStatusCache {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // An entry aged this much (in whole seconds) or more is asked again.
    static constexpr std::chrono::seconds kFreshFor{300};
    // The most servers remembered: far more than every build's servers together, but a page
    // script asking for ever new addresses must not grow the map for the whole run. A new entry
    // beyond it first drops the entries that are no longer fresh, then the oldest.
    static constexpr std::size_t kMaxEntries = 4096;

    // The entry for (addr, port) when it was stored less than kFreshFor before `now`; an entry
    // stored after `now` counts as just stored.
    std::optional<ServerStatus> fresh(const std::string& addr, std::int32_t port, TimePoint now) const;
    // Inserts or overwrites the entry (making room as kMaxEntries says).
    void store(const std::string& addr, std::int32_t port, const ServerStatus& status, TimePoint stored_at);
    // How many servers it remembers.
    std::size_t size() const;

    // The helper threads of all calls that share this cache are bounded together: overlapping
    // `ping` calls (a page script may start many) never hold more than `limit` between them.
    // Takes up to `wanted` of what is left and answers how many; give them back when done.
    std::size_t take_helpers(std::size_t wanted, std::size_t limit);
    void give_back_helpers(std::size_t count);

private:
    std::size_t helpers_running_ = 0;  // guarded by mutex_
    struct Entry {
        ServerStatus status;
        TimePoint stored_at;
    };
    mutable platform::Mutex mutex_;
    std::map<std::pair<std::string, std::int32_t>, Entry> entries_;

    void make_room(TimePoint now);  // with mutex_ held
};

// The process-wide cache, created empty on first use.
ServerStatusCache& server_status_cache();

}  // namespace quill::server_pinger
