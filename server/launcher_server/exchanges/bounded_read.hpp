#pragma once
// Readers of the fields a client sends, each bounded by its field's maximum: a longer length is
// refused before anything is allocated, and a length of zero reads nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "stream/byte_io.hpp"

namespace quill::server {

// The longest access token a client may send (the server's own are far shorter).
inline constexpr std::size_t kMaxToken = 255;

// A VarInt length from 0 to `max`, then that many bytes.
Result<std::vector<std::uint8_t>> read_bounded_bytes(stream::ByteReader& in, std::size_t max, std::string_view field);
// The same, holding UTF-8 text.
Result<std::string> read_bounded_text(stream::ByteReader& in, std::size_t max, std::string_view field);

}  // namespace quill::server
