#include "crypto/base64.hpp"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <new>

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

}  // namespace quill::crypto
