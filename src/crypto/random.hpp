#pragma once
// Bytes from the system's cryptographically secure random source.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quill::crypto {

// Fails when the generator cannot be seeded.
std::expected<std::vector<std::uint8_t>, std::string> random_bytes(std::size_t count);

}  // namespace quill::crypto
