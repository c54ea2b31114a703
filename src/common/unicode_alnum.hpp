#pragma once
// Whether a code point is a Unicode letter (general category L*) or decimal digit (Nd), whatever
// the script: names made from a build's id must work for every alphabet, not only ASCII.

namespace quill {

bool is_unicode_letter_or_digit(char32_t code_point);

}  // namespace quill
