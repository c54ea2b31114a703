#pragma once
// The server's own files (users, refresh tokens, build descriptions) are strict JSON read whole.

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.hpp"

namespace quill::server {

// The document, or the read or parse error's text (without the path; callers name the file).
std::expected<Json, std::string> read_json_file(const std::filesystem::path& path);

}  // namespace quill::server
