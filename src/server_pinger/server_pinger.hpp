#pragma once
// `ping`'s work: the status of each listed game server, in list order. Inactive servers get the
// zero status without the cache or the network; the others come from the cache when fresh, else
// from one exchange each, stored afterwards. The exchanges of one call run at the same time, one
// thread each (up to kMaxConcurrentQueries), since they wait on the network, not on a processor:
// a call costs about as long as its slowest server.

#include <cstddef>
#include <iostream>
#include <span>
#include <vector>

#include "server_pinger/server_status.hpp"
#include "server_pinger/status_cache.hpp"
#include "server_pinger/status_query.hpp"

namespace quill::server_pinger {

// Beyond this many servers in one call, threads take the next waiting server as they finish.
inline constexpr std::size_t kMaxConcurrentQueries = 256;

// A server that gives no status has the zero status, and its reason is a line on `errors`.
std::vector<ServerStatus> ping_servers(std::span<const ServerAddress> servers, ServerStatusCache& cache,
                                       const MonotonicClock& clock, const StatusConnect& connect,
                                       std::ostream& errors = std::cerr);

}  // namespace quill::server_pinger
