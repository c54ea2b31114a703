#pragma once
// The strict form base64_decode accepts, checked before either system's decoder sees the text
// (both of them forgive white space, and OpenSSL's also missing padding in places).

#include <cstddef>
#include <string_view>

namespace quill::crypto::detail {

inline int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The number of decoded bytes, or -1 when `text` is not in the canonical padded form.
inline std::ptrdiff_t base64_decoded_size(std::string_view text) {
    if (text.size() % 4 != 0) return -1;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        if (base64_value(text[i]) < 0) return -1;
    }
    // The bits past the last whole byte must be zero, so each byte string has one text.
    if (padding > 0) {
        const int last = base64_value(text[text.size() - 1 - padding]);
        if ((last & (padding == 2 ? 0x0F : 0x03)) != 0) return -1;
    }
    return static_cast<std::ptrdiff_t>(text.size() / 4 * 3 - padding);
}

}  // namespace quill::crypto::detail
