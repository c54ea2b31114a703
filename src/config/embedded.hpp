#pragma once
// The documents sealed into the executable at build time, and their deciphering.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "crypto/aes_ctr.hpp"
#include "common/error.hpp"

namespace quill::config {

struct SealedDocument {
    std::span<const std::uint8_t> stored;
    crypto::Aes256Key key;
    crypto::CounterBlock initial_block;
};

// AES-256-CTR over the stored bytes; the result has the stored length.
Result<std::vector<std::uint8_t>> decipher_embedded(std::span<const std::uint8_t> stored,
                                                                         const crypto::Aes256Key& key,
                                                                         const crypto::CounterBlock& initial_block);

// A hidden text: deciphered, then read as UTF-8 (each invalid sequence becomes U+FFFD).
Result<std::string> reveal_text(const SealedDocument& hidden);

// Generated at build time (tools/seal_config); keys and blocks are rebuilt on each call from
// constants in the generated code. The hidden texts are declared in the generated
// quill_hidden_texts.hpp (namespace sealed::hidden).
namespace sealed {
SealedDocument app_config();
SealedDocument server_key();
SealedDocument protocol();
// The 32-byte store constant, joined from its two halves on each call.
std::array<std::uint8_t, 32> store_constant();
}  // namespace sealed

}  // namespace quill::config
