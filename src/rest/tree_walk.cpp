#include "rest/tree_walk.hpp"

namespace quill::rest {

namespace fs = std::filesystem;

Tree walk_tree(const fs::path& root) {
    Tree tree;
    const EntryKind root_kind = platform::entry_kind(root);
    if (root_kind == EntryKind::Missing) return tree;
    if (root_kind != EntryKind::Folder) {
        tree.others.push_back({root, {}, root_kind});
        return tree;
    }
    tree.folders.push_back({root, {}, EntryKind::Folder});
    // Folders still to list, by index into tree.folders (which grows while we walk).
    std::vector<std::size_t> pending{0};
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        const fs::path folder = tree.folders[index].path;
        const fs::path relative = tree.folders[index].relative;
        auto entries = platform::list_folder(folder);
        if (!entries) continue;
        for (auto& entry : *entries) {
            TreeEntry found{folder / entry.name, relative / entry.name, entry.kind};
            if (entry.kind == EntryKind::Folder) {
                pending.push_back(tree.folders.size());
                tree.folders.push_back(std::move(found));
            } else {
                tree.others.push_back(std::move(found));
            }
        }
    }
    return tree;
}

}  // namespace quill::rest
