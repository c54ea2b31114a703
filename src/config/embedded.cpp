/*
 * Deciphers sealed documents in memory, as raw bytes or as text.
 */
#include "config/embedded.hpp"

#include "common/utf8.hpp"

namespace quill::config {

Result<std::vector<std::uint8_t>> decipher_embedded(std::span<const std::uint8_t> stored,
                                                                         const crypto::Aes256Key& key,
                                                                         const crypto::CounterBlock& initial_block) {
    // Counter mode deciphers with the same operation that enciphers, and needs no padding, so the
    // lengths match.
    return crypto::aes256_ctr(key, initial_block, stored);
}

Result<std::string> reveal_text(const SealedDocument& hidden) {
    auto plain = decipher_embedded(hidden.stored, hidden.key, hidden.initial_block);
    if (!plain) return std::unexpected(plain.error());
    // Invalid bytes are replaced rather than reported, so only deciphering can return an error
    // here.
    return utf8_lossy(*plain);
}

}  // namespace quill::config
