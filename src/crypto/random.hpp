#pragma once
// Bytes from the system's cryptographically secure random source.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>
#include "common/error.hpp"

namespace quill::crypto {

// Fails when the generator cannot be seeded.
Result<std::vector<std::uint8_t>> random_bytes(std::size_t count);

}  // namespace quill::crypto
