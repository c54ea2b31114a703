#pragma once
// What the server does for each request kind after admitting it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "stream/byte_io.hpp"

namespace quill::server {

struct ServerSetup;
struct ServerState;

struct Exchange {
    const ServerSetup& setup;
    ServerState& state;
    std::string_view client;  // the peer's address, for the failed sign-in limit
    stream::ByteReader& in;
    stream::ByteWriter& out;
};

using Handler = Result<void> (*)(Exchange&);

// nullptr for kinds this server does not serve.
Handler find_handler(std::uint8_t kind);

// Reads the handshake and answers it: admission and the kind's exchange, or a refusal text.
Result<void> serve_connection(const ServerSetup& setup, ServerState& state, std::string_view client, stream::ByteReader& in,
                              stream::ByteWriter& out);

// The sign-in kinds: Authorize (2), Refresh (3), Logout (4).
Result<void> serve_authorize(Exchange& exchange);
Result<void> serve_refresh(Exchange& exchange);
Result<void> serve_logout(Exchange& exchange);
// The catalogue: Outputs (5).
Result<void> serve_outputs(Exchange& exchange);
// A build's files: Download (6).
Result<void> serve_download(Exchange& exchange);
// A one-time game session: GameSession (7).
Result<void> serve_game_session(Exchange& exchange);

// One chunk of a file or of the launcher image, number `index` of its file, in the form its
// number's parity picks.
Result<void> write_chunk(stream::ByteWriter& out, std::size_t index, std::span<const std::uint8_t> chunk);

}  // namespace quill::server
