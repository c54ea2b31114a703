#pragma once
// One status exchange with one game server, without the cache. Every failure (resolution,
// connect, a time-out, a malformed or mismatching answer) fails with its reason; the caller turns
// it into the zero status.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/error.hpp"
#include "platform/socket.hpp"
#include "server_pinger/server_status.hpp"
#include "server_pinger/status_cache.hpp"
#include "stream/connection.hpp"

namespace quill::server_pinger {

// A dead address must not hold a call for the system's connect time-out (minutes).
inline constexpr std::uint32_t kConnectTimeoutMs = 3000;
// Every send and receive of the exchange.
inline constexpr std::uint32_t kIoTimeoutMs = 2000;
// The whole exchange, the connect included: a server that drips a byte now and then within the
// read time-out is cut off here, not hours later.
inline constexpr std::chrono::milliseconds kExchangeDeadline{5000};

// Opens the TCP connection to a game server within what the exchange's deadline leaves.
using StatusConnect =
    std::function<Result<platform::Socket>(std::string_view host, std::int32_t port, const stream::ExchangeDeadline& deadline)>;

// Resolves "host:port" and connects to the first address that accepts, each attempt within
// kConnectTimeoutMs and all of it, the resolution included, within the deadline. A port outside
// 0-65535 does not resolve.
Result<platform::Socket> connect_game_server(std::string_view host, std::int32_t port, const stream::ExchangeDeadline& deadline);

Result<ServerStatus> query_server_status(std::string_view addr, std::int32_t port, const MonotonicClock& clock,
                                         const StatusConnect& connect);

}  // namespace quill::server_pinger
