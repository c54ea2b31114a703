/*
 * Lists a folder tree with an explicit stack instead of recursion, and lets a caller confirm and
 * later remove its root. walk_tree keeps the root open in the Tree, and still_walked_root compares
 * a fresh opening with that handle, so it belongs before the first change. remove_root comes last,
 * once the folder is empty.
 */
#include "rest/tree_walk.hpp"

#include <utility>

namespace quill::rest {

namespace fs = std::filesystem;

fs::path without_trailing_separator(const fs::path& path) {
    // "a/b/" becomes "a/b", while "/" has no relative path and stays whole.
    return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

Tree walk_tree(const fs::path& root) {
    Tree tree;
    auto opened = platform::Folder::open(root);
    if (!opened) {
        const EntryKind kind = platform::entry_kind(root);
        if (kind == EntryKind::Folder) {
            tree.folders.push_back({root, {}, kind});  // a folder that cannot be opened: nothing below it is seen
        } else if (kind != EntryKind::Missing) {
            tree.others.push_back({root, {}, kind});
        }
        return tree;
    }
    tree.root.emplace(std::move(*opened));
    tree.folders.push_back({root, {}, EntryKind::Folder});

    // Depth first, each folder held open while its entries are taken, so the next level opens
    // relative to it.
    struct Level {
        std::optional<platform::Folder> folder;  // none: the root
        fs::path relative;
        std::vector<platform::FolderEntry> entries;
        std::size_t next = 0;
    };
    const auto listing = [](const platform::Folder& folder) {
        auto entries = folder.list();
        return entries ? std::move(*entries) : std::vector<platform::FolderEntry>{};
    };
    std::vector<Level> levels;
    levels.push_back(Level{std::nullopt, {}, listing(*tree.root)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            continue;
        }
        // `next` advances before a deeper level is pushed, so the walk resumes after this entry.
        const platform::FolderEntry& entry = level.entries[level.next++];
        TreeEntry found{root / level.relative / entry.name, level.relative / entry.name, entry.kind};
        if (entry.kind != EntryKind::Folder) {
            tree.others.push_back(std::move(found));
            continue;
        }
        auto below = (level.folder ? *level.folder : *tree.root).open_folder(entry.name);
        // Recorded even when it would not open, and ahead of its contents; copied because
        // `found.relative` is needed below.
        tree.folders.push_back(found);
        if (!below) continue;
        // Listed first, since the next line moves `below` away.
        auto entries = listing(*below);
        levels.push_back(Level{std::move(*below), std::move(found.relative), std::move(entries)});  // `level` ends here
    }
    return tree;
}

Result<void> still_walked_root(const Tree& tree, const fs::path& root) {
    // With no root held open there is nothing to compare, which counts as success.
    if (!tree.root) return {};
    auto again = platform::Folder::open(root);
    if (!again) return std::unexpected(again.error());
    if (!again->is_same(*tree.root)) return fail(ErrorKind::InvalidData, "changed since it was listed");
    return {};
}

Result<void> remove_root(const fs::path& root, EntryKind kind) {
    // A relative root such as "game" has no parent path, so "." is opened instead.
    auto above = platform::Folder::open_resolved(root.has_parent_path() ? root.parent_path() : fs::path("."));
    if (!above) return std::unexpected(above.error());
    return above->remove(root.filename(), kind);
}

}  // namespace quill::rest
