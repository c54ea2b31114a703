/*
 * Opens a connection for a request kind and reads the status boolean; server_is_alive is these two
 * steps in sequence.
 */
#include "packet/impl/packet.hpp"

#include "stream/codec.hpp"

namespace quill::packet {

Result<stream::Connection> open_request(const std::optional<stream::Stream>& stream, RequestKind kind) {
    // Tested before the dereference below, so an empty optional gives NotConnected.
    if (!stream) return fail(ErrorKind::NotConnected, "Stream not created");
    return stream::connect(*stream, static_cast<std::uint8_t>(kind));
}

Result<void> expect_status(stream::ByteReader& in, ErrorKind kind_on_false, const char* message_on_false) {
    auto status = stream::read_bool(in);
    // A boolean that could not be read keeps the reader's error; only a false that was read gets
    // the caller's kind and message.
    if (!status) return std::unexpected(status.error());
    if (!*status) return fail(kind_on_false, message_on_false);
    return {};
}

Result<bool> server_is_alive(const std::optional<stream::Stream>& stream) {
    auto connection = open_request(stream, RequestKind::Alive);
    if (!connection) return std::unexpected(connection.error());
    if (auto r = expect_status(connection->reader, ErrorKind::Other, "not ping answered"); !r) {
        return std::unexpected(r.error());
    }
    // The value is never false: a server that does not confirm comes back as an error.
    return true;
}

}  // namespace quill::packet
