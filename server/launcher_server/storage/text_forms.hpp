#pragma once
// The text forms of bytes the server stores and reads back: hexadecimal digits and UUIDs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quill::server {

// Fails for anything but an even number of hexadecimal digits.
Result<std::vector<std::uint8_t>> from_hex(std::string_view text);
// The 36-character hyphenated form, either case.
Result<std::array<std::uint8_t, 16>> parse_uuid(std::string_view text);

}  // namespace quill::server
