#include "config/embedded.hpp"

namespace quill::config {

std::expected<std::vector<std::uint8_t>, std::string> decipher_embedded(std::span<const std::uint8_t> stored,
                                                                         const crypto::Aes256Key& key,
                                                                         const crypto::CounterBlock& initial_block) {
    return crypto::aes256_ctr(key, initial_block, stored);
}

}  // namespace quill::config
