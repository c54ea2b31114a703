#pragma once
// UTF-8 <-> UTF-16 at the boundary to the Windows API: the launcher's texts are UTF-8 everywhere
// else, and the system's narrow code page is never used.

#include <string>
#include <string_view>

namespace quill::platform::windows {

// UTF-8 to UTF-16; invalid UTF-8 sequences become U+FFFD.
std::wstring to_wide(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string from_wide(std::wstring_view text);

}  // namespace quill::platform::windows
