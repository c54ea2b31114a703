/*
 * Builds the packets of the status exchange and checks the answers. Outgoing packets are assembled
 * in memory, with lengths as varints; incoming ones are read field by field from a byte reader,
 * and each read depends on the one before having consumed exactly its own bytes. Lengths and text
 * are checked before they are used, so a bad answer ends in an error, not in a partial result.
 */
#include "server_pinger/status_wire.hpp"

#include <algorithm>
#include <string>

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "stream/codec.hpp"

namespace quill::server_pinger {
namespace {

constexpr std::uint8_t kProtocolVersion = 5;
constexpr std::uint8_t kNextStateStatus = 1;
constexpr std::int32_t kPongId = 1;

// A non-negative integer keeps its low 32 bits, read as signed; anything else is 0.
std::int32_t count_of(const Json& players, const char* member) {
    const auto found = players.find(member);
    if (found == players.end() || !found->is_number_unsigned()) return 0;
    // 4294967297 becomes 1, and 3000000000 becomes -1294967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(found->get<std::uint64_t>()));
}

}  // namespace

// The high bit says that another byte follows: 300 is written as AC 02. The test at the end of the
// loop makes 0 one byte, not none.
void append_varint(std::vector<std::uint8_t>& out, std::uint32_t value) {
    do {
        std::uint8_t b = value & 0x7F;
        value >>= 7;
        if (value != 0) b |= 0x80;
        out.push_back(b);
    } while (value != 0);
}

Result<std::vector<std::uint8_t>> handshake_packet(std::string_view address, std::int32_t port) {
    if (address.size() > kMaxAddressBytes) {
        return fail(ErrorKind::InvalidInput, "the address is longer than " + std::to_string(kMaxAddressBytes) + " bytes");
    }
    // The body is built first because its length has to precede it. For address "ab" and port
    // 25565 it is 00 05 02 61 62 63 DD 01, and the packet puts 08 in front.
    std::vector<std::uint8_t> body{0x00, kProtocolVersion};
    append_varint(body, static_cast<std::uint32_t>(address.size()));
    body.insert(body.end(), address.begin(), address.end());
    const auto low = static_cast<std::uint16_t>(port);
    body.push_back(static_cast<std::uint8_t>(low >> 8));
    body.push_back(static_cast<std::uint8_t>(low & 0xFF));
    body.push_back(kNextStateStatus);
    std::vector<std::uint8_t> packet;
    append_varint(packet, static_cast<std::uint32_t>(body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

std::array<std::uint8_t, 9> ping_body(std::uint64_t payload) {
    std::array<std::uint8_t, 9> body{0x01};
    // The shift runs from 56 down to 0, so body[1] gets the highest byte and body[8] the lowest.
    for (int i = 0; i < 8; ++i) body[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(payload >> (56 - 8 * i));
    return body;
}

std::optional<PlayerCounts> player_counts(std::string_view status_text) {
    const auto parsed = parse_json(status_text);
    if (!parsed) return std::nullopt;
    const Json& document = parsed->value;
    PlayerCounts counts;
    // Valid JSON of another shape is still an answer, with both counts 0; only text that does not
    // parse gives nullopt.
    if (!document.is_object()) return counts;
    const auto players = document.find("players");
    if (players == document.end() || !players->is_object()) return counts;
    counts.online = count_of(*players, "online");
    counts.max_online = count_of(*players, "max");
    return counts;
}

Result<PlayerCounts> read_status_answer(stream::ByteReader& in) {
    // The two values are read only to move the stream on to the text length.
    for (int header = 0; header < 2; ++header) {  // length and packet id
        if (auto value = stream::read_varint(in); !value) return std::unexpected(value.error());
    }
    const auto length = stream::read_varint(in);
    if (!length) return std::unexpected(length.error());
    // A negative length has to be refused before the cast to size_t, which would make it enormous.
    if (*length < 0) return fail(ErrorKind::InvalidData, "Invalid length");
    if (*length > kMaxStatusText) {
        return fail(ErrorKind::InvalidData, "Status text too long: " + std::to_string(*length) + " bytes");
    }
    std::string text(static_cast<std::size_t>(*length), '\0');
    if (auto read = stream::read_exact(in, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())); !read) {
        return std::unexpected(read.error());
    }
    // The bytes are checked as UTF-8 before they reach the JSON parser, so that bad encoding gets
    // its own reason.
    if (auto invalid = utf8_error(text)) return fail(ErrorKind::InvalidData, *invalid);
    auto counts = player_counts(text);
    if (!counts) return fail(ErrorKind::InvalidData, "Status text is not JSON");
    return *counts;
}

Result<void> read_pong(stream::ByteReader& in, std::uint64_t payload) {
    if (auto length = stream::read_varint(in); !length) return std::unexpected(length.error());
    const auto id = stream::read_varint(in);
    if (!id) return std::unexpected(id.error());
    if (*id != kPongId) return fail(ErrorKind::InvalidData, "Unexpected pong packet id " + std::to_string(*id));
    std::array<std::uint8_t, 8> echoed{};
    if (auto read = stream::read_exact(in, echoed); !read) return std::unexpected(read.error());
    // Rebuilding the ping gives the expected byte order; the comparison starts at index 1 to skip
    // the packet id.
    const auto expected = ping_body(payload);
    if (!std::equal(echoed.begin(), echoed.end(), expected.begin() + 1)) {
        return fail(ErrorKind::InvalidData, "Pong payload differs from the ping's");
    }
    return {};
}

}  // namespace quill::server_pinger
