#include "crypto/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>

#include "crypto/base64_form.hpp"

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

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    const std::ptrdiff_t size = detail::base64_decoded_size(text);
    if (size < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    // EVP_DecodeBlock takes an int length: whole 4-character groups at a time.
    constexpr std::size_t kPiece = 4u << 20;
    std::size_t decoded = 0;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        const std::size_t take = std::min(kPiece, text.size() - at);
        const int n = ::EVP_DecodeBlock(bytes.data() + decoded, reinterpret_cast<const unsigned char*>(text.data() + at),
                                        static_cast<int>(take));
        if (n < 0) return std::nullopt;
        decoded += static_cast<std::size_t>(n);
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

}  // namespace quill::crypto
