#pragma once
// A walk of a folder tree that never follows links (on Windows: no reparse point of any kind).

#include <filesystem>
#include <vector>

#include "platform/folder_entries.hpp"

namespace quill::rest {

using platform::EntryKind;

struct TreeEntry {
    std::filesystem::path path;      // as reached from the root
    std::filesystem::path relative;  // below the root; empty for the root itself
    EntryKind kind = EntryKind::Folder;
};

struct Tree {
    std::vector<TreeEntry> folders;  // every folder after the folder that holds it
    std::vector<TreeEntry> others;   // files, links (never followed) and anything else
};

// Lists `root` and everything below it. Entries that cannot be read, and the insides of folders
// that cannot be listed, are left out. A `root` that is not a folder (a link to one included) is
// the one entry of `others`.
Tree walk_tree(const std::filesystem::path& root);

}  // namespace quill::rest
