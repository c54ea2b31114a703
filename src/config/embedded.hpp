#pragma once
// The documents sealed into the executable at build time, and their deciphering.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "crypto/aes_ctr.hpp"

namespace quill::config {

struct SealedDocument {
    std::span<const std::uint8_t> stored;
    crypto::Aes256Key key;
    crypto::CounterBlock initial_block;
};

// AES-256-CTR over the stored bytes; the result has the stored length.
std::expected<std::vector<std::uint8_t>, std::string> decipher_embedded(std::span<const std::uint8_t> stored,
                                                                         const crypto::Aes256Key& key,
                                                                         const crypto::CounterBlock& initial_block);

// Generated at build time (tools/seal_config); keys and blocks are rebuilt on each call from
// constants in the generated code.
namespace sealed {
SealedDocument app_config();
SealedDocument server_key();
SealedDocument protocol();
}  // namespace sealed

}  // namespace quill::config
