#include "rest/delete_tree.hpp"

#include "rest/folder_chain.hpp"
#include "rest/link_lines.hpp"
#include "rest/tree_walk.hpp"

namespace quill::rest {

namespace fs = std::filesystem;

bool recursive_delete(const fs::path& path, std::ostream& errors, const std::function<void()>& after_walk) {
    const fs::path root = without_trailing_separator(path);
    if (platform::entry_kind(root) == EntryKind::Missing) return false;
    // One file that cannot go (open in another program) should not keep the rest of a game folder.
    Tree tree = walk_tree(root);
    if (after_walk) after_walk();
    LinkLines links("Delete: ");
    if (auto same = still_walked_root(tree, root); !same) {
        links.note(root, same.error());
        links.write(errors);
        return platform::entry_kind(root) != EntryKind::Missing;
    }
    if (tree.root) {
        FolderChain chain(*tree.root, root);
        const auto remove = [&](const TreeEntry& entry) {
            auto folder = chain.open(entry.relative.parent_path());
            if (!folder) return links.note(folder.error());
            if (auto removed = (*folder)->remove(entry.relative.filename(), entry.kind); !removed) links.note(entry.path, removed.error());
        };
        for (const TreeEntry& entry : tree.others) remove(entry);
        // Deepest folders first, up to the root's own entries.
        for (auto folder = tree.folders.rbegin(); folder != tree.folders.rend(); ++folder) {
            if (!folder->relative.empty()) remove(*folder);
        }
        // Nothing of the tree may be held open while its root goes.
        chain.release();
        tree.root.reset();
    }
    const bool root_is_folder = !tree.folders.empty();
    if (root_is_folder || !tree.others.empty()) {
        if (auto removed = remove_root(root, root_is_folder ? EntryKind::Folder : tree.others.front().kind); !removed) {
            links.note(root, removed.error());
        }
    }
    links.write(errors);
    return platform::entry_kind(root) != EntryKind::Missing;
}

}  // namespace quill::rest
