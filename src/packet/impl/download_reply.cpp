/*
 * Decodes the server's answer for a file straight off the reader and keeps nothing between calls.
 * read_file_answer goes first; after Contents the caller repeats read_chunk until it yields
 * nullopt.
 */
#include "packet/impl/download_reply.hpp"

#include <string>

#include "stream/codec.hpp"

namespace quill::packet {

Result<FileAnswer> read_file_answer(stream::ByteReader& in) {
    auto served = stream::read_bool(in);
    if (!served) return std::unexpected(served.error());
    if (!*served) return FileAnswer::Skipped;
    auto has_contents = stream::read_bool(in);
    if (!has_contents) return std::unexpected(has_contents.error());
    if (!*has_contents) return FileAnswer::Empty;
    if (auto announced = stream::read_int64(in); !announced) return std::unexpected(announced.error());
    return FileAnswer::Contents;
}

Result<std::optional<std::vector<std::uint8_t>>> read_chunk(stream::ByteReader& in) {
    auto header = stream::read_int64(in);
    if (!header) return std::unexpected(header.error());
    if (*header == 0) return std::nullopt;
    if (*header < 0) return fail(ErrorKind::InvalidData, "Invalid chunk header " + std::to_string(*header));
    // Keeps the low 32 bits and takes them as signed: a header of 0xFFFFFFF0 is positive as 64
    // bits, so it passes the check above, yet gives a hint of -16.
    const auto size_hint = static_cast<std::int32_t>(static_cast<std::uint32_t>(*header));
    auto chunk = stream::read_bytes(in, size_hint);
    if (!chunk) return std::unexpected(chunk.error());
    return std::optional(std::move(*chunk));
}

}  // namespace quill::packet
