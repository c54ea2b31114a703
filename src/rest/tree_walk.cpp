#include "rest/tree_walk.hpp"

namespace quill::rest {

namespace fs = std::filesystem;

Tree walk_tree(const fs::path& root) {
    Tree tree;
    std::error_code ec;
    const auto root_status = fs::symlink_status(root, ec);
    if (ec || !fs::exists(root_status)) return tree;
    if (!fs::is_directory(root_status)) {
        tree.others.push_back({root, {}});
        return tree;
    }
    tree.folders.push_back({root, {}});
    // Folders still to list, by index into tree.folders (which grows while we walk).
    std::vector<std::size_t> pending{0};
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        const fs::path folder = tree.folders[index].path;
        const fs::path relative = tree.folders[index].relative;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            const auto status = it->symlink_status(ec);
            if (ec) continue;
            TreeEntry entry{it->path(), relative / it->path().filename()};
            if (fs::is_directory(status)) {
                pending.push_back(tree.folders.size());
                tree.folders.push_back(std::move(entry));
            } else {
                tree.others.push_back(std::move(entry));
            }
        }
        // An error part-way leaves the iterator at its end: what was listed is kept.
    }
    return tree;
}

}  // namespace quill::rest
