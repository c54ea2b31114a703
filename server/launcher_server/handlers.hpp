#pragma once
// What the server does for each request kind after admitting it.

#include <cstdint>
#include <string>

#include "common/io_error.hpp"
#include "stream/byte_io.hpp"

namespace quill::server {

struct ServerSetup;

struct Exchange {
    const ServerSetup& setup;
    stream::ByteReader& in;
    stream::ByteWriter& out;
};

using Handler = IoResult<void> (*)(Exchange&);

// nullptr for kinds this server does not serve.
Handler find_handler(std::uint8_t kind);

// Reads the handshake and answers it: admission and the kind's exchange, or a refusal text.
IoResult<void> serve_connection(const ServerSetup& setup, stream::ByteReader& in, stream::ByteWriter& out);

}  // namespace quill::server
