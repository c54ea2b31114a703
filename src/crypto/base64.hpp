#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quill::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The bytes of `text` in exactly the form base64_encode writes: whole 4-character groups, at most
// two "=" and only at the end, no white space, the unused bits of the last group zero. Nothing for
// any other text.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace quill::crypto
