#pragma once
// Paths cross every boundary as UTF-8 text; these convert without going through the system's
// narrow code page (which is not UTF-8 on Windows).

#include <filesystem>
#include <string>
#include <string_view>

namespace quill {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace quill
