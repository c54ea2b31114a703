#include "config/game_dir.hpp"

#include "common/utf8_path.hpp"

namespace quill::config {

std::string resolve_game_dir(std::string_view configured, const Result<std::filesystem::path>& launcher_data) {
    const std::filesystem::path dir = path_from_utf8(configured);
    // A network share (\\server\share) is absolute as well, though the Windows build's library
    // finds no root name in it.
    const auto separator = [](char c) { return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator); };
    const bool share = configured.size() >= 2 && separator(configured[0]) && separator(configured[1]);
    if (dir.is_absolute() || share || !launcher_data) return std::string(configured);
    std::filesystem::path joined = (*launcher_data / dir).lexically_normal();
    // "games/" and "." name the folder itself, not an empty name inside it.
    if (!joined.has_filename() && joined.has_relative_path()) joined = joined.parent_path();
    return utf8_of(joined);
}

}  // namespace quill::config
