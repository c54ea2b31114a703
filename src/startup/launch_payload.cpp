/*
 * Scrambles the document in a single pass and returns it as base64 text.
 */
#include "startup/launch_payload.hpp"

#include <cstdint>
#include <vector>

#include "crypto/base64.hpp"

namespace quill::startup {

std::string encode_launch_document(std::string_view document) {
    const std::size_t n = document.size();
    std::vector<std::uint8_t> scrambled(n);
    for (std::size_t i = 0; i < n; ++i) {
        // In "abc", 'b' (0x62) at index 1 becomes 0x63 here, then 0x9C once inverted.
        const auto mixed = static_cast<std::uint8_t>(static_cast<std::uint8_t>(document[i]) ^ (i & 0xFF));
        scrambled[n - 1 - i] = static_cast<std::uint8_t>(~mixed);
    }
    return crypto::base64_encode(scrambled);
}

}  // namespace quill::startup
