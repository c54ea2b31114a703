/*
 * Asks one game server for its status over a single TCP connection. The handshake and status
 * request go out first and the player counts are read back; only then is a ping with a random
 * payload sent and timed until its echo arrives. The first step that fails ends the exchange with
 * its error, so a status is returned only when every step succeeded.
 */
#include "server_pinger/status_query.hpp"

#include <chrono>
#include <memory>

#include "crypto/random.hpp"
#include "server_pinger/status_wire.hpp"
#include "stream/codec.hpp"
#include "stream/connection.hpp"

namespace quill::server_pinger {
namespace {

Result<std::uint64_t> random_payload() {
    const auto bytes = crypto::random_bytes(8);
    if (!bytes) return std::unexpected(bytes.error());
    if (bytes->size() != 8) return fail(ErrorKind::Library, "the secure random source gave too few bytes");
    std::uint64_t payload = 0;
    // The first byte drawn ends up as the most significant one.
    for (const std::uint8_t b : *bytes) payload = (payload << 8) | b;
    return payload;
}

}  // namespace

Result<platform::Socket> connect_game_server(std::string_view host, std::int32_t port, const stream::ExchangeDeadline& deadline) {
    // Checked before the narrowing cast, which would turn 65536 into port 0.
    if (port < 0 || port > 65535) return fail(ErrorKind::InvalidInput, "invalid port value");
    return stream::open_socket(host, static_cast<std::uint16_t>(port), deadline, kConnectTimeoutMs);
}

Result<ServerStatus> query_server_status(std::string_view addr, std::int32_t port, const MonotonicClock& clock,
                                         const StatusConnect& connect) {
    // Shared by the writer and the reader, so both directions draw on one time budget. It is
    // restarted before connecting, which makes a slow connect leave less time for the rest.
    auto deadline = std::make_shared<stream::ExchangeDeadline>(kIoTimeoutMs);
    deadline->restart(kExchangeDeadline);
    auto socket = connect(addr, port, *deadline);
    if (!socket) return std::unexpected(socket.error());
    // The ping goes out in two writes; without this the second waits for the first one's
    // acknowledgement, and the round trip measures the peer's delayed-ACK timer instead.
    if (auto set = socket->set_no_delay(true); !set) return std::unexpected(set.error());
    // The second handle has to be made before the socket is moved into the writer.
    auto read_handle = socket->duplicate();
    if (!read_handle) return std::unexpected(read_handle.error());
    stream::SocketWriter writer(std::move(*socket), deadline);
    stream::SocketReader reader(std::move(*read_handle), deadline);

    const auto handshake = handshake_packet(addr, port);
    if (!handshake) return std::unexpected(handshake.error());  // nothing sent
    if (auto sent = stream::write_all(writer, *handshake); !sent) return std::unexpected(sent.error());
    if (auto sent = stream::write_all(writer, kStatusRequest); !sent) return std::unexpected(sent.error());
    const auto counts = read_status_answer(reader);
    if (!counts) return std::unexpected(counts.error());

    const auto payload = random_payload();
    if (!payload) return std::unexpected(payload.error());
    // Started after the payload is drawn, so the time spent in the random source is not counted as
    // latency.
    const auto start = clock();
    if (auto sent = stream::write_byte(writer, kPingLength); !sent) return std::unexpected(sent.error());
    if (auto sent = stream::write_all(writer, ping_body(*payload)); !sent) return std::unexpected(sent.error());
    if (auto pong = read_pong(reader, *payload); !pong) return std::unexpected(pong.error());
    // Rounded down: a round trip of 41.9 ms is reported as 41.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock() - start).count();
    return ServerStatus{
        .online = counts->online,
        .max_online = counts->max_online,
        .ping = static_cast<std::int32_t>(elapsed),
        .active = true,
    };
}

}  // namespace quill::server_pinger
