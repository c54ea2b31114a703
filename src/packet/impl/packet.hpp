#pragma once
// The request kinds and what every exchange shares: the prologue that opens a connection for a
// kind, and the smallest exchange, the liveness check.

#include <cstdint>
#include <optional>

#include "common/error.hpp"
#include "stream/connection.hpp"

namespace quill::packet {

// The one-byte kind named in the handshake. No other value is ever sent.
enum class RequestKind : std::uint8_t {
    Alive = 0,
    LauncherUpdate = 1,
    Authorize = 2,
    Refresh = 3,
    Logout = 4,
    Outputs = 5,
    Download = 6,
    GameSession = 7,
};

// Fails with "Stream not created" when there is no context, else connects with the kind.
Result<stream::Connection> open_request(const std::optional<stream::Stream>& stream, RequestKind kind);

// A status boolean: true goes on; false fails with the exchange's message for that point.
Result<void> expect_status(stream::ByteReader& in, ErrorKind kind_on_false, const char* message_on_false);

// Alive: the server admits the request and confirms with true.
Result<bool> server_is_alive(const std::optional<stream::Stream>& stream);

}  // namespace quill::packet
