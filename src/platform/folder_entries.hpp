#pragma once
// Folder entries seen as they are, never through a link. On Windows a link is any reparse point (a
// symbolic link, a junction, a mount point), which the Windows build's standard library would
// follow. Work on a game folder's entries goes through open folders (platform/folder.hpp).

#include <filesystem>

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

}  // namespace quill::platform
