#include "catalogue/local_path.hpp"

#include <string>
#include <unordered_map>

#include "catalogue/records.hpp"
#include "common/unicode_upper.hpp"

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

std::unordered_set<std::string_view> names_differing_only_in_case(std::span<const std::string_view> names) {
    std::unordered_map<std::string, std::string_view> first_of;  // upper case -> the first name that has it
    std::unordered_set<std::string_view> clashing;
    for (const std::string_view name : names) {
        const auto [found, added] = first_of.try_emplace(unicode_upper(name), name);
        if (!added && found->second != name) {
            clashing.insert(found->second);
            clashing.insert(name);
        }
    }
    return clashing;
}

}  // namespace quill::catalogue
