#include "crypto/base64.hpp"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <new>

#include "crypto/base64_form.hpp"

namespace quill::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // CryptBinaryToStringA takes 32-bit lengths, so larger inputs go in pieces of whole 3-byte groups.
    constexpr std::size_t kPiece = std::size_t{3} << 28;
    constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), kPiece);
        const std::size_t at = text.size();
        // Room for the text and the terminating NUL the call writes.
        auto length = static_cast<DWORD>(4 * ((take + 2) / 3) + 1);
        text.resize(at + length);
        if (!::CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(take), kFlags, text.data() + at, &length)) {
            // Only a lack of memory makes the encoder fail, as it would make the string fail.
            throw std::bad_alloc();
        }
        text.resize(at + length);
        bytes = bytes.subspan(take);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    const std::ptrdiff_t size = detail::base64_decoded_size(text);
    if (size < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // CryptStringToBinaryA takes 32-bit lengths: whole 4-character groups at a time.
    constexpr std::size_t kPiece = std::size_t{4} << 28;
    std::size_t decoded = 0;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        const std::size_t take = std::min(kPiece, text.size() - at);
        auto length = static_cast<DWORD>(bytes.size() - decoded);
        if (!::CryptStringToBinaryA(text.data() + at, static_cast<DWORD>(take), CRYPT_STRING_BASE64,
                                    bytes.data() + decoded, &length, nullptr, nullptr)) {
            return std::nullopt;
        }
        decoded += length;
    }
    if (decoded != bytes.size()) return std::nullopt;
    return bytes;
}

}  // namespace quill::crypto
