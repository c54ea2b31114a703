#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <cstdint>
#include <span>
#include <string>

namespace quill::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace quill::crypto
