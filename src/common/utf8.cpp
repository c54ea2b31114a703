/*
 * Validates and repairs UTF-8 with one scanner, which reports where the first invalid sequence
 * starts, how long it is and where the valid bytes before it end. One caller turns that into an
 * error text; the other copies the valid stretch, writes a replacement character and scans on
 * after the bad bytes.
 */
#include "common/utf8.hpp"


namespace quill {
namespace {

struct Invalid {
    std::size_t index;
    std::optional<std::size_t> length;  // nullopt: the input ended inside a sequence
};

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Finds the first invalid position. The length of an invalid sequence is its maximal subpart: the
// bytes that could still have started a valid character.
std::optional<Invalid> first_invalid(std::span<const std::uint8_t> s, std::size_t from, std::size_t& valid_end) {
    std::size_t i = from;
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = 0;
        // Only the second byte has narrower bounds. They shut out overlong forms after 0xE0 and
        // 0xF0, surrogates after 0xED and values above U+10FFFF after 0xF4.
        std::uint8_t second_lo = 0x80, second_hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            width = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            width = 3;
            if (b == 0xE0) second_lo = 0xA0;
            if (b == 0xED) second_hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            width = 4;
            if (b == 0xF0) second_lo = 0x90;
            if (b == 0xF4) second_hi = 0x8F;
        } else {
            // A stray continuation byte, 0xC0, 0xC1 or anything from 0xF5 up cannot start a
            // character, so it is invalid by itself.
            valid_end = i;
            return Invalid{i, 1};
        }
        for (std::size_t k = 1; k < width; ++k) {
            if (i + k >= s.size()) {
                valid_end = i;
                return Invalid{i, std::nullopt};
            }
            const std::uint8_t c = s[i + k];
            const bool ok = k == 1 ? (c >= second_lo && c <= second_hi) : is_continuation(c);
            if (!ok) {
                valid_end = i;
                // The k bytes before the misfit form the invalid part: 0xE2 0x82 0x41 fails at k =
                // 2, and 0x41 is left to be read as a character of its own.
                return Invalid{i, k};
            }
        }
        i += width;
    }
    valid_end = s.size();
    return std::nullopt;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
    std::size_t valid_end = 0;
    const auto bad = first_invalid(as_bytes(bytes), 0, valid_end);
    if (!bad) return std::nullopt;
    if (!bad->length) return "incomplete utf-8 byte sequence from index " + std::to_string(bad->index);
    return "invalid utf-8 sequence of " + std::to_string(*bad->length) + " bytes from index " +
           std::to_string(bad->index);
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    // When the last byte was invalid, `at` equals the size; the next scan then finds nothing,
    // appends nothing and leaves by the break.
    while (at <= bytes.size()) {
        std::size_t valid_end = 0;
        const auto bad = first_invalid(bytes, at, valid_end);
        out.append(reinterpret_cast<const char*>(bytes.data() + at), valid_end - at);
        if (!bad) break;
        out.append("\xEF\xBF\xBD");
        // A sequence cut off by the end of input reaches to that end, so one replacement stands
        // for all its bytes and nothing is left to scan.
        if (!bad->length) break;
        at = bad->index + *bad->length;
    }
    return out;
}

}  // namespace quill
