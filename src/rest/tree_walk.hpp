#pragma once
// A walk of a folder tree that never follows links.

#include <filesystem>
#include <vector>

namespace quill::rest {

struct TreeEntry {
    std::filesystem::path path;      // as reached from the root
    std::filesystem::path relative;  // below the root; empty for the root itself
};

struct Tree {
    std::vector<TreeEntry> folders;  // every folder after the folder that holds it
    std::vector<TreeEntry> others;   // files, links (never followed) and anything else
};

// Lists `root` and everything below it. Entries that cannot be read, and the insides of folders
// that cannot be listed, are left out. A `root` that is not a folder is the one entry of `others`.
Tree walk_tree(const std::filesystem::path& root);

}  // namespace quill::rest
