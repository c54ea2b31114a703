#pragma once
// The game's server-list status exchange on the wire: the packets the launcher sends and the
// readers of the two answers. Pure functions over the codec's ends, so that tests and the fuzz
// target drive them without a socket.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "stream/byte_io.hpp"

namespace quill::server_pinger {

// The longest address the handshake carries.
inline constexpr std::size_t kMaxAddressBytes = 255;
// The longest status text accepted: 32767 characters of up to four bytes each fit, which is more
// than any server's answer needs; a larger announcement fails before anything is allocated.
inline constexpr std::int32_t kMaxStatusText = 131072;

// Status request: length 1, packet id 0.
inline constexpr std::array<std::uint8_t, 2> kStatusRequest{0x01, 0x00};
// The ping request's length, written by itself before the body.
inline constexpr std::uint8_t kPingLength = 9;

// Any 32-bit value, seven bits per byte, lowest group first (up to five bytes).
void append_varint(std::vector<std::uint8_t>& out, std::uint32_t value);

// The handshake packet (protocol 5, next state status) naming the address as given and the low
// 16 bits of the port; fails when the address is longer than kMaxAddressBytes.
Result<std::vector<std::uint8_t>> handshake_packet(std::string_view address, std::int32_t port);

// Packet id 1 and the payload, big-endian.
std::array<std::uint8_t, 9> ping_body(std::uint64_t payload);

struct PlayerCounts {
    std::int32_t online = 0;
    std::int32_t max_online = 0;
    bool operator==(const PlayerCounts&) const = default;
};

// `players.online` and `players.max` of a status document; a member that is missing or not a
// non-negative integer counts 0, a larger one keeps its low 32 bits. nullopt when the text is not
// JSON or goes past the bounds of a document from outside (common/json.hpp).
std::optional<PlayerCounts> player_counts(std::string_view status_text);

// Length, packet id (neither checked), then the status text: a length-prefixed UTF-8 JSON document.
Result<PlayerCounts> read_status_answer(stream::ByteReader& in);

// Length (not checked), packet id 1 and the payload that was sent.
Result<void> read_pong(stream::ByteReader& in, std::uint64_t payload);

}  // namespace quill::server_pinger
