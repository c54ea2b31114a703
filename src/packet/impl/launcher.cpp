#include "packet/impl/launcher.hpp"

#include <string>

#include "crypto/md5.hpp"
#include "crypto/rsa.hpp"
#include "packet/impl/packet.hpp"
#include "stream/codec.hpp"

namespace quill::packet {
namespace {

// Chunks, each an int64 header and a byte array, until a zero header. The header's low 32 bits,
// taken as signed, are the array's size hint: negative gives the exact length without a prefix,
// otherwise a VarInt length prefix follows.
// Each chunk that brings bytes buys a deadline of its own: the image's length is the server's, a
// trickle of it is not, and chunks without a byte buy nothing.
Result<std::vector<std::uint8_t>> read_image(stream::ByteReader& in, stream::ExchangeDeadline& deadline, std::int32_t timeout_ms) {
    std::vector<std::uint8_t> image;
    deadline.restart(stream::chunk_deadline(timeout_ms));
    while (true) {
        auto header = stream::read_int64(in);
        if (!header) return std::unexpected(header.error());
        if (*header == 0) return image;
        const auto size_hint = static_cast<std::int32_t>(static_cast<std::uint32_t>(*header));
        auto chunk = stream::read_bytes(in, size_hint);
        if (!chunk) return std::unexpected(chunk.error());
        if (chunk->size() > kMaxLauncherImage - image.size()) {
            return fail(ErrorKind::InvalidData, "The offered launcher exceeds " + std::to_string(kMaxLauncherImage) + " bytes");
        }
        image.insert(image.end(), chunk->begin(), chunk->end());
        if (!chunk->empty()) deadline.restart(stream::chunk_deadline(timeout_ms));
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> launcher_update(const std::optional<stream::Stream>& stream,
                                                  std::span<const std::uint8_t> running_executable) {
    auto digest = crypto::md5(running_executable);
    if (!digest) return fail(ErrorKind::Other, digest.error().message);
    auto connection = open_request(stream, RequestKind::LauncherUpdate);
    if (!connection) return std::unexpected(connection.error());
    // open_request succeeds only with a context that holds the server's key.
    auto sealed = crypto::rsa_encrypt_pkcs1(*stream->public_key, *digest);
    if (!sealed) return fail(ErrorKind::InvalidInput, sealed.error().message);
    if (auto r = stream::write_bytes(connection->writer, *sealed, stream::kMaxEncryptedField); !r) {
        return std::unexpected(r.error());
    }
    auto offered = stream::read_bool(connection->reader);
    if (!offered) return std::unexpected(offered.error());
    if (!*offered) return std::vector<std::uint8_t>{};
    return read_image(connection->reader, *connection->deadline, stream->timeout_ms);
}

Result<std::vector<std::uint8_t>> create_game_session(const std::optional<stream::Stream>& stream,
                                                      std::string_view token) {
    auto connection = open_request(stream, RequestKind::GameSession);
    if (!connection) return std::unexpected(connection.error());
    if (auto r = stream::write_string(connection->writer, token, kMaxSessionToken); !r) return std::unexpected(r.error());
    if (auto r = expect_status(connection->reader, ErrorKind::Other, kSessionRefused); !r) {
        return std::unexpected(r.error());
    }
    // The number only selects the form: negative, exactly -N bytes without a prefix; otherwise a
    // VarInt-prefixed array.
    auto size_hint = stream::read_int32(connection->reader);
    if (!size_hint) return std::unexpected(size_hint.error());
    return stream::read_bytes(connection->reader, *size_hint, kMaxGameSession);
}

}  // namespace quill::packet
