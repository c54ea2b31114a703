#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>
#include "common/error.hpp"

namespace quill::crypto {

using Aes256Key = std::array<std::uint8_t, 32>;
using CounterBlock = std::array<std::uint8_t, 16>;

// AES-256 in counter mode with the whole 16-byte block as one big-endian counter. Fails, without
// output, when the counter would pass its largest value within `data`.
Result<std::vector<std::uint8_t>> aes256_ctr(const Aes256Key& key, const CounterBlock& initial,
                                             std::span<const std::uint8_t> data);

}  // namespace quill::crypto
