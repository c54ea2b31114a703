/*
 * Converts text to upper case one code point at a time: each is decoded from UTF-8, looked up in a
 * sorted table of runs and encoded again. Text that fails the UTF-8 check has only its ASCII
 * letters changed.
 */
#include "common/unicode_upper.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/utf8.hpp"

namespace quill {
namespace {

struct Run {
    char32_t first;
    char32_t last;
    int delta;  // upper case minus code point
    int step;   // the run maps every step-th code point from `first` on
};

constexpr Run kUpperRuns[] = {
#include "common/unicode_upper_table.inc"
};

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For U+00E9 this writes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

char32_t unicode_upper(char32_t code_point) {
    const auto* it = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), code_point,
                                      [](char32_t cp, const Run& r) { return cp < r.first; });
    if (it == std::begin(kUpperRuns)) return code_point;
    const Run& run = *std::prev(it);
    // In a run with first 0x100 and step 2, 0x102 is mapped, while 0x101 leaves remainder 1 and
    // comes back unchanged.
    if (code_point > run.last || (code_point - run.first) % static_cast<char32_t>(run.step) != 0) return code_point;
    // The sum is signed because delta may be negative: 0x61 with delta -32 gives 0x41.
    return static_cast<char32_t>(static_cast<std::int64_t>(code_point) + run.delta);
}

std::string unicode_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (utf8_error(text)) {
        for (const char c : text) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        return out;
    }
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at++]);
        if (lead < 0x80) {
            out += static_cast<char>(unicode_upper(lead));
            continue;
        }
        // The check above has passed, so the lead byte alone settles the length and the reads
        // below stay inside the text.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        // The mask strips the length bits, leaving 0x1F, 0x0F or 0x07. For 0xC3 0xA9 cp starts as
        // 3 and becomes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
        append_utf8(out, unicode_upper(cp));
    }
    return out;
}

}  // namespace quill
