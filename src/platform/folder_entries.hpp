#pragma once
// Folder entries seen as they are, never through a link: what the tree walk, the delete and the
// file check of a game folder stand on. On Windows a link is any reparse point (a symbolic link, a
// junction, a mount point), which the Windows build's standard library would follow.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quill::platform {

enum class EntryKind {
    Missing,  // nothing there (or nothing this process may look at)
    Folder,
    File,
    Link,   // never followed
    Other,  // a pipe, a socket, a device
};

// `path` itself, not what it may point to.
EntryKind entry_kind(const std::filesystem::path& path);

struct FolderEntry {
    std::filesystem::path name;  // one element
    EntryKind kind;
};

// The entries of `folder` but "." and "..", each seen as above. Fails when the folder cannot be
// listed; a `folder` that is itself a link is refused, not listed.
Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

// Removes a file, a link itself (never what it points to) or an empty folder, as `kind` says.
Result<void> remove_entry(const std::filesystem::path& path, EntryKind kind);

// Whether the link at `link`, followed all the way, lands on `resolved_root` or below it, where
// `resolved_root` is a folder's path with every link resolved. Never on Windows: the system's
// reparse points cannot be resolved the same way, so nothing is read through them.
bool link_lands_inside(const std::filesystem::path& link, const std::filesystem::path& resolved_root);

// The path with every link resolved, for link_lands_inside; nothing when it cannot be resolved.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// Flushes a written file's contents to the disk.
Result<void> flush_file(const std::filesystem::path& path);

}  // namespace quill::platform
