#pragma once
// UTF-8 validation with the position-describing error texts the wire codec reports, and the lossy
// conversion used for embedded documents.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quill {

// nullopt when `bytes` is valid UTF-8; otherwise a description of the first invalid position, e.g.
// "invalid utf-8 sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from index 5".
std::optional<std::string> utf8_error(std::string_view bytes);

// Each maximal invalid subpart becomes U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace quill
