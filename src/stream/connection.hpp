#pragma once
// One request to the launcher server runs on a connection of its own: the context is built from
// the configuration, the socket is opened with its options, and the handshake names the request
// kind and reads the server's admission.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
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

// The deadline of a whole exchange, shared by both ends of its connection: each read and write
// waits at most the per-read time-out and never past the deadline, so a server that keeps a call
// alive by trickling a byte now and then is cut off all the same. No deadline: per-read only.
class ExchangeDeadline {
public:
    using Clock = std::chrono::steady_clock;
    explicit ExchangeDeadline(std::uint32_t io_timeout_ms) : io_timeout_ms_(io_timeout_ms) {}
    // From now on the exchange (or its next step) has `budget` left; nothing: no deadline.
    void restart(std::optional<std::chrono::milliseconds> budget);
    // The time-out for the next read or write; fails with "The exchange took too long" once the
    // deadline has passed.
    Result<std::uint32_t> next_timeout_ms() const;
    // What is left until the deadline (zero or less once it has passed); nothing: no deadline.
    std::optional<std::chrono::milliseconds> left() const;

private:
    std::uint32_t io_timeout_ms_;
    std::optional<Clock::time_point> at_;
};

class SocketReader final : public ByteReader {
public:
    SocketReader(platform::Socket socket, std::shared_ptr<ExchangeDeadline> deadline)
        : socket_(std::move(socket)), deadline_(std::move(deadline)) {}
    explicit SocketReader(platform::Socket socket) : socket_(std::move(socket)) {}
    Result<std::size_t> receive(std::span<std::uint8_t> into) override;
    platform::Socket& socket() { return socket_; }

private:
    platform::Socket socket_;
    std::shared_ptr<ExchangeDeadline> deadline_;
    std::uint32_t applied_ms_ = 0;
};

class SocketWriter final : public ByteWriter {
public:
    SocketWriter(platform::Socket socket, std::shared_ptr<ExchangeDeadline> deadline)
        : socket_(std::move(socket)), deadline_(std::move(deadline)) {}
    explicit SocketWriter(platform::Socket socket) : socket_(std::move(socket)) {}
    Result<std::size_t> send(std::span<const std::uint8_t> bytes) override;
    platform::Socket& socket() { return socket_; }

private:
    platform::Socket socket_;
    std::shared_ptr<ExchangeDeadline> deadline_;
    std::uint32_t applied_ms_ = 0;
};

// Two handles on one TCP socket; both close when the connection goes.
struct Connection {
    SocketWriter writer;
    SocketReader reader;
    std::shared_ptr<ExchangeDeadline> deadline{};  // none for connections made by hand
};

// How long a whole exchange of `kind` may take with the per-read time-out `timeout_ms` (negative:
// none, and no deadline either). Short exchanges get two read time-outs, the catalogue three; a
// download and the launcher image get three per chunk (kChunkDeadlineFactor), since their length
// is the build's and the deadline starts again at each chunk.
std::optional<std::chrono::milliseconds> exchange_deadline(std::int32_t timeout_ms, std::uint8_t kind);
inline constexpr int kChunkDeadlineFactor = 3;
std::optional<std::chrono::milliseconds> chunk_deadline(std::int32_t timeout_ms);

// The time-out applied to the socket: 0 is refused; a value that does not fit 32 bits unsigned
// (any negative value) becomes the largest one.
Result<std::uint32_t> effective_timeout_ms(std::int32_t configured);

// Connects to the first address that accepts, in the given order; the last failure otherwise.
Result<platform::Socket> connect_first(const std::vector<platform::SocketAddress>& addresses);

// The resolver and the connect that open_socket uses: the system's, or a test's.
struct Dialer {
    using Resolve = std::function<Result<std::vector<platform::SocketAddress>>(std::string_view host, std::uint16_t port)>;
    // `timeout_ms` nothing: a plain blocking connect.
    using Connect = std::function<Result<platform::Socket>(const platform::SocketAddress& address, std::optional<std::uint32_t> timeout_ms)>;
    Resolve resolve;
    Connect connect;
};
Dialer system_dialer();

// Resolves `host` and connects to the first of its addresses that accepts, all inside `deadline`:
// the name's resolution gives up when the deadline passes (the resolver itself has no time-out of
// its own), and each connect attempt gets what is left, at most `attempt_ms`, so a name with many
// dead addresses cannot stretch the exchange. Without a deadline nor `attempt_ms`, the resolution
// and each connect wait as long as the system does. Fails with the last attempt's failure, with
// "could not resolve to any addresses", or with "The exchange took too long".
Result<platform::Socket> open_socket(std::string_view host, std::uint16_t port, const ExchangeDeadline& deadline,
                                     std::optional<std::uint32_t> attempt_ms, const Dialer& dialer = system_dialer());

// Opens the connection and performs the handshake for `kind`.
Result<Connection> connect(const Stream& stream, std::uint8_t kind);

}  // namespace quill::stream
