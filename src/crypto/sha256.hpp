#pragma once
// SHA-256 (FIPS 180-4).

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include "common/error.hpp"

namespace quill::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the concatenation of `parts`, in order. Fails only when the library cannot provide
// the algorithm.
Result<Sha256Digest> sha256(std::span<const std::span<const std::uint8_t>> parts);

}  // namespace quill::crypto
