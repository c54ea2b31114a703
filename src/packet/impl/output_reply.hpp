#pragma once
// The catalogue reply: a count, then per build an int64 header and a JSON document.

#include <cstdint>
#include <span>
#include <vector>

#include "common/io_error.hpp"
#include "packet/impl/output_records.hpp"
#include "stream/byte_io.hpp"

namespace quill::packet {

// One build's document: UTF-8 JSON text, white space around the value allowed, nothing else.
IoResult<Output> parse_output(std::span<const std::uint8_t> document);

// A count of zero or less is an empty catalogue and nothing more is read. Each item's header
// carries the size hint of its document in its low 32 bits. Any failure fails the whole reply.
IoResult<std::vector<Output>> read_catalogue(stream::ByteReader& in);

}  // namespace quill::packet
