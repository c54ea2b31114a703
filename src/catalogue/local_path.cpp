#include "catalogue/local_path.hpp"

#include "catalogue/records.hpp"

namespace quill::catalogue {

std::optional<std::string_view> path_inside_build(std::string_view id, std::string_view download_path) {
    constexpr std::string_view kRoot = "../output/";
    // A plain text replacement would follow "..", absolute paths and backslashes wherever the
    // server's names point; only names that stay inside the build are taken.
    if (!catalogue::is_plain_folder_name(id) || !download_path.starts_with(kRoot)) return std::nullopt;
    std::string_view rest = download_path.substr(kRoot.size());
    if (!rest.starts_with(id) || rest.size() <= id.size() || rest[id.size()] != '/') return std::nullopt;
    const std::string_view inside = rest.substr(id.size() + 1);
    for (std::string_view left = inside;;) {
        const auto slash = left.find('/');
        if (!catalogue::is_plain_folder_name(left.substr(0, slash))) return std::nullopt;
        if (slash == std::string_view::npos) break;
        left.remove_prefix(slash + 1);
    }
    return inside;
}

}  // namespace quill::catalogue
