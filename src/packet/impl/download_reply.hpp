#pragma once
// The server's side of a file download, one requested file at a time: whether the file is served
// and has contents, then its contents in chunks, each an int64 header and a byte array, until a
// zero header.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/error.hpp"
#include "stream/byte_io.hpp"

namespace quill::packet {

enum class FileAnswer {
    Skipped,   // the server does not serve this name
    Empty,     // an empty file
    Contents,  // chunks follow
};

// The two file booleans and, when contents follow, the announced size (read and not used: only
// the chunks say how much arrives).
Result<FileAnswer> read_file_answer(stream::ByteReader& in);

// One chunk: nullopt at the closing zero header. The header's low 32 bits, taken as signed, are the
// array's size hint. A header that is negative as a 64-bit number is refused: no chunk has a
// negative size, and the transfer cannot be trusted after one.
Result<std::optional<std::vector<std::uint8_t>>> read_chunk(stream::ByteReader& in);

}  // namespace quill::packet
