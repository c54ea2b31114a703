#pragma once
// One request to the launcher server runs on a connection of its own: the context is built from
// the configuration, the socket is opened with its options, and the handshake names the request
// kind and reads the server's admission.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/io_error.hpp"
#include "config/config_state.hpp"
#include "crypto/rsa.hpp"
#include "platform/socket.hpp"
#include "stream/byte_io.hpp"

namespace quill::stream {

// The per-request connection context.
struct Stream {
    std::optional<crypto::RsaPublicKey> public_key;
    std::string host;
    std::int32_t port = 0;
    std::int32_t timeout_ms = 0;
    std::int32_t handshake_value = 0;
    std::uint16_t handshake_mask = 0;  // shared with the server; a setting of the build
    config::Config config;             // the rest of the configuration, carried along
};

// nullopt when either configuration is unavailable ("Stream not created").
std::optional<Stream> make_stream(const config::ConfigStateResult& state, const config::ProtocolEnvResult& env);
// The context for the process-wide configuration.
std::optional<Stream> make_stream();

class SocketReader final : public ByteReader {
public:
    explicit SocketReader(platform::Socket socket) : socket_(std::move(socket)) {}
    IoResult<std::size_t> receive(std::span<std::uint8_t> into) override { return socket_.receive(into); }
    platform::Socket& socket() { return socket_; }

private:
    platform::Socket socket_;
};

class SocketWriter final : public ByteWriter {
public:
    explicit SocketWriter(platform::Socket socket) : socket_(std::move(socket)) {}
    IoResult<std::size_t> send(std::span<const std::uint8_t> bytes) override { return socket_.send(bytes); }
    platform::Socket& socket() { return socket_; }

private:
    platform::Socket socket_;
};

// Two handles on one TCP socket; both close when the connection goes.
struct Connection {
    SocketWriter writer;
    SocketReader reader;
};

// The time-out applied to the socket: 0 is refused; a value that does not fit 32 bits unsigned
// (any negative value) becomes the largest one.
IoResult<std::uint32_t> effective_timeout_ms(std::int32_t configured);

// Connects to the first address that accepts, in the given order; the last failure otherwise.
IoResult<platform::Socket> connect_first(const std::vector<platform::SocketAddress>& addresses);

// Opens the connection and performs the handshake for `kind`.
IoResult<Connection> connect(const Stream& stream, std::uint8_t kind);

}  // namespace quill::stream
