#include "rest/delete_tree.hpp"

#include "rest/tree_walk.hpp"

namespace quill::rest {

namespace fs = std::filesystem;

bool recursive_delete(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    // One file that cannot go (open in another program) should not keep the rest of a game folder.
    const Tree tree = walk_tree(path);
    for (const TreeEntry& entry : tree.others) fs::remove(entry.path, ec);
    for (auto folder = tree.folders.rbegin(); folder != tree.folders.rend(); ++folder) fs::remove(folder->path, ec);
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace quill::rest
