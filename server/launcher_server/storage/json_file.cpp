/*
 * Reads a whole file, parses it as strict JSON and reduces either step's error to its message
 * text, which callers complete with the file name.
 */
#include "json_file.hpp"

#include "platform/files.hpp"

namespace quill::server {

std::expected<Json, std::string> read_json_file(const std::filesystem::path& path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) return std::unexpected(bytes.error().message);
    auto json = parse_json_strict(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!json) return std::unexpected(json.error().message);
    return std::move(*json);
}

}  // namespace quill::server
