/*
 * Finds a code point by binary search in a table of inclusive ranges, which must be sorted and
 * must not overlap.
 */
#include "common/unicode_alnum.hpp"

#include <algorithm>
#include <iterator>

namespace quill {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kLettersAndDigits[] = {
#include "common/unicode_alnum_table.inc"
};

}  // namespace

bool is_unicode_letter_or_digit(char32_t code_point) {
    const auto* it = std::upper_bound(std::begin(kLettersAndDigits), std::end(kLettersAndDigits), code_point,
                                      [](char32_t cp, const Range& r) { return cp < r.first; });
    // Only the range before the first one starting past the code point can hold it.
    return it != std::begin(kLettersAndDigits) && code_point <= std::prev(it)->last;
}

}  // namespace quill
