/*
 * Reads hexadecimal text into bytes, and hyphenated UUIDs by dropping the hyphens and passing the
 * remaining digits through the same reader; text of another form comes back as an InvalidData
 * failure.
 */
#include "text_forms.hpp"

#include <algorithm>

namespace quill::server {

Result<std::vector<std::uint8_t>> from_hex(std::string_view text) {
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An even length keeps text[i + 1] in range in the loop below. Empty text passes and gives no
    // bytes.
    if (text.size() % 2 != 0) return fail(ErrorKind::InvalidData, "odd number of hexadecimal digits");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return fail(ErrorKind::InvalidData, "not a hexadecimal digit");
        // For "7f" this is 7 << 4 | 15, or 127.
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

Result<std::array<std::uint8_t, 16>> parse_uuid(std::string_view text) {
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return fail(ErrorKind::InvalidData, "not a hyphenated UUID");
        } else {
            digits += text[i];
        }
    }
    auto bytes = from_hex(digits);
    // Short text can leave the loop before every hyphen position was reached, so the length is
    // tested here, before the copy into the fixed array.
    if (text.size() != 36 || !bytes || bytes->size() != 16) return fail(ErrorKind::InvalidData, "not a hyphenated UUID");
    std::array<std::uint8_t, 16> uuid{};
    std::ranges::copy(*bytes, uuid.begin());
    return uuid;
}

}  // namespace quill::server
