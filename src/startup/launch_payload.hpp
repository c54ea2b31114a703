#pragma once
// The launch payload: the launch document scrambled and base64-encoded, as the starter expects it.

#include <string>
#include <string_view>

namespace quill::startup {

// Each byte XOR the low 8 bits of its index, then the bytes reversed, every bit inverted, and
// standard base64 with padding. "abc" gives "npye".
std::string encode_launch_document(std::string_view document);

}  // namespace quill::startup
