#include "rest/delete_tree.hpp"

#include "rest/tree_walk.hpp"

namespace quill::rest {

namespace fs = std::filesystem;

bool recursive_delete(const fs::path& path) {
    if (platform::entry_kind(path) == EntryKind::Missing) return false;
    // One file that cannot go (open in another program) should not keep the rest of a game folder.
    // A link goes as a link: a junction planted in a game folder must not lead the delete to the
    // folder it points to.
    const Tree tree = walk_tree(path);
    for (const TreeEntry& entry : tree.others) (void)platform::remove_entry(entry.path, entry.kind);
    for (auto folder = tree.folders.rbegin(); folder != tree.folders.rend(); ++folder) {
        (void)platform::remove_entry(folder->path, EntryKind::Folder);
    }
    return platform::entry_kind(path) != EntryKind::Missing;
}

}  // namespace quill::rest
