#pragma once
// AES-256 in Galois/counter mode with a 12-byte nonce and a 16-byte tag, no associated data.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "crypto/aes_ctr.hpp"
#include "common/error.hpp"

namespace quill::crypto {

using GcmNonce = std::array<std::uint8_t, 12>;
inline constexpr std::size_t kGcmTagSize = 16;

// The ciphertext (as long as `plaintext`) followed by the tag.
Result<std::vector<std::uint8_t>> aes256_gcm_seal(const Aes256Key& key, const GcmNonce& nonce,
                                                  std::span<const std::uint8_t> plaintext);

// Takes the ciphertext followed by the tag. Fails with the bare text "Error" when the input is
// shorter than a tag or the tag does not verify: which of the two it was is nobody's business.
Result<std::vector<std::uint8_t>> aes256_gcm_open(const Aes256Key& key, const GcmNonce& nonce,
                                                  std::span<const std::uint8_t> sealed);

}  // namespace quill::crypto
