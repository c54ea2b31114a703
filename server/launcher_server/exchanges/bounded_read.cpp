/*
 * Reads length-prefixed fields from a client in two layers: the text reader takes its bytes from
 * the byte reader, then checks them as UTF-8. The field name serves only to label errors.
 */
#include "bounded_read.hpp"

#include "common/utf8.hpp"
#include "stream/codec.hpp"

namespace quill::server {

Result<std::vector<std::uint8_t>> read_bounded_bytes(stream::ByteReader& in, std::size_t max, std::string_view field) {
    auto length = stream::read_varint(in);
    if (!length) return std::unexpected(length.error());
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. The
    // bound is inclusive: with a max of 255, 255 passes and 256 is refused.
    if (*length < 0 || static_cast<std::size_t>(*length) > max) {
        return fail(ErrorKind::InvalidData, std::string(field) + " length out of range");
    }
    // Not read_bytes: its size hint 0 would mean "a length prefix follows", not "no bytes".
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*length));
    if (auto r = stream::read_exact(in, bytes); !r) return std::unexpected(r.error());
    return bytes;
}

Result<std::string> read_bounded_text(stream::ByteReader& in, std::size_t max, std::string_view field) {
    auto bytes = read_bounded_bytes(in, max, field);
    if (!bytes) return std::unexpected(bytes.error());
    std::string text(bytes->begin(), bytes->end());
    if (auto bad = utf8_error(text)) return fail(ErrorKind::InvalidData, std::string(field) + ": " + *bad);
    return text;
}

}  // namespace quill::server
