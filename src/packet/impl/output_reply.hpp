#pragma once
// The catalogue reply: a count, then per build an int64 header and a JSON document.

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "catalogue/records.hpp"
#include "stream/byte_io.hpp"

namespace quill::packet {

// One build's document: UTF-8 JSON text, white space around the value allowed, nothing else.
Result<catalogue::Output> parse_output(std::span<const std::uint8_t> document);

// One answer holds at most this many builds and document bytes in all: thousands of builds, far
// beyond any operator's catalogue, and never the memory a hostile server asks for.
inline constexpr std::int32_t kMaxCatalogueItems = 10000;
inline constexpr std::size_t kMaxCatalogueBytes = 64 * 1024 * 1024;

// A count of zero or less is an empty catalogue and nothing more is read. Each item's header
// carries the size hint of its document in its low 32 bits. Any failure fails the whole reply, and
// so does a count above kMaxCatalogueItems or documents above kMaxCatalogueBytes in all.
Result<std::vector<catalogue::Output>> read_catalogue(stream::ByteReader& in);

}  // namespace quill::packet
