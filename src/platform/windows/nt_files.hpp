#pragma once
// Entries opened relative to an open folder with the system's native calls (ntdll, which MinGW
// links), never through a reparse point: what Folder and the single-instance lock stand on.

#include <windows.h>

#include <winternl.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "platform/folder_entries.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform::windows {

struct RelativeOpen {
    ACCESS_MASK access = 0;  // SYNCHRONIZE is always added
    ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    ULONG disposition = FILE_OPEN;
    ULONG options = 0;  // FILE_OPEN_REPARSE_POINT and synchronous I/O are always added
    PSECURITY_DESCRIPTOR security = nullptr;
};

struct OpenedEntry {
    Handle handle;
    EntryKind kind;  // Folder, File, or Link: then the handle is the link itself
};

// Opens `name` (one element) in the folder `parent` with FILE_OPEN_REPARSE_POINT, so that a link
// there is opened as itself, and tells what the handle is (FileAttributeTagInfo). It also looks
// `name` up in the parent's listing: where that shows a reparse point but the handle is none, the
// system followed the link whatever it was asked (Wine does, and shows folder links in listings
// only), and the call fails with ErrorKind::Link, the handle closed before anything was done
// through it; likewise when the open fails and the listing shows a link there. `status`, when
// given, receives what the open itself answered.
Result<OpenedEntry> open_entry(HANDLE parent, const std::filesystem::path& name, const RelativeOpen& how,
                               NTSTATUS* status = nullptr);

// The same, refusing a link (ErrorKind::Link).
Result<OpenedEntry> open_entry_no_link(HANDLE parent, const std::filesystem::path& name, const RelativeOpen& how,
                                       NTSTATUS* status = nullptr);

// What entry attributes say: Link for any reparse point, whatever else it is (a junction and a
// folder symbolic link carry the folder bit too).
EntryKind kind_of_attributes(DWORD attributes);

// What an open handle is: Link when it is a reparse point.
EntryKind kind_of_handle(HANDLE handle);

// The attributes of `name` as the folder `parent` lists it (a reparse point is listed as one);
// nothing when it is not there or cannot be looked up.
std::optional<DWORD> listed_attributes(HANDLE parent, const std::filesystem::path& name);

// Marks the open `handle` for deletion, with POSIX semantics where the system has them (the name
// goes at once, even while other handles are open), else the classic way (at the last close).
Result<void> delete_by_handle(HANDLE handle);

// Renames the open `handle` to `name` in the folder `folder`, replacing a file there when `replace`.
NTSTATUS rename_by_handle(HANDLE handle, HANDLE folder, const std::filesystem::path& name, bool replace);

// A failure value for an NTSTATUS, with the system's text of the matching Win32 error.
Error nt_error(NTSTATUS status);

inline constexpr NTSTATUS kStatusNotSameDevice = static_cast<NTSTATUS>(0xC00000D4L);
inline constexpr NTSTATUS kStatusSharingViolation = static_cast<NTSTATUS>(0xC0000043L);

}  // namespace quill::platform::windows
