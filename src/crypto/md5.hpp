#pragma once
// MD5 (RFC 1321): how the launcher names its own executable to the server and how build files
// are checked. Not used for anything that needs collision resistance.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quill::crypto {

using Md5Digest = std::array<std::uint8_t, 16>;

// Fails only when the library cannot provide the algorithm (a FIPS-only configuration).
std::expected<Md5Digest, std::string> md5(std::span<const std::uint8_t> data);

}  // namespace quill::crypto
