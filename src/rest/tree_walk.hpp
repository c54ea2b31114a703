#pragma once
// A walk of a folder tree through open folders, each opened relative to the one above it, that
// never follows links (on Windows: no reparse point of any kind).

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/folder.hpp"
#include "platform/folder_entries.hpp"

namespace quill::rest {

using platform::EntryKind;

struct TreeEntry {
    std::filesystem::path path;      // as reached from the root, for messages
    std::filesystem::path relative;  // below the root; empty for the root itself
    EntryKind kind = EntryKind::Folder;
};

struct Tree {
    // The root held open from the walk on, when it is a folder: what is done to the tree afterwards
    // goes through it (and FolderChain below it), so a root swapped for a link meanwhile leads nowhere.
    std::optional<platform::Folder> root;
    std::vector<TreeEntry> folders;  // every folder after the folder that holds it; the root first
    std::vector<TreeEntry> others;   // files, links (never followed) and anything else
};

// Lists `root` and everything below it. Entries that cannot be read, and the insides of folders
// that cannot be listed (or that became links since they were listed), are left out. A `root` that
// is not a folder (a link to one included) is the one entry of `others`.
Tree walk_tree(const std::filesystem::path& root);

// Whether `root` still names the folder `tree` was walked from, seen again just before anything is
// done to it: a game folder swapped for a link (or for anything else) since then is left alone
// (ErrorKind::Link for a link). What is done afterwards goes through the folders held open, which
// alone suffices where a handle acts on its own file (Linux, Windows); Wine renames and deletes by
// the path a handle was opened under, so there this look is what keeps the walk's folder.
Result<void> still_walked_root(const Tree& tree, const std::filesystem::path& root);

// `path` without a trailing separator, so that its last element names the entry itself.
std::filesystem::path without_trailing_separator(const std::filesystem::path& path);

// Removes the root of a walk, `root`, as `kind`, through the folder above it (whose place the
// player chose). Only a folder left empty goes.
Result<void> remove_root(const std::filesystem::path& root, EntryKind kind);

}  // namespace quill::rest
