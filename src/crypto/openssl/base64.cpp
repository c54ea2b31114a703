#include "crypto/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>

namespace quill::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // EVP_EncodeBlock takes an int length, so larger inputs go in pieces of whole 3-byte groups.
    constexpr std::size_t kPiece = 3 * (std::numeric_limits<int>::max() / 8);
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), kPiece);
        const std::size_t at = text.size();
        text.resize(at + 4 * ((take + 2) / 3) + 1);
        const int written = ::EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + at), bytes.data(),
                                              static_cast<int>(take));
        text.resize(at + static_cast<std::size_t>(written));
        bytes = bytes.subspan(take);
    }
    return text;
}

}  // namespace quill::crypto
