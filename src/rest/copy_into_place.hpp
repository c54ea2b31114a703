#pragma once
// Moving one entry where a rename cannot: onto another file system.

#include <filesystem>

#include "common/error.hpp"
#include "platform/folder_entries.hpp"

namespace quill::rest {

// Copies `from` (a file, or a link as a link) beside `to` under a temporary name in `to`'s folder,
// checks the copy against the original (a file's size and every byte, a link's target), and then
// renames it over `to` in one step, so `to` never holds a partial copy. `from` is left in place:
// the caller removes it once the copy is safely on the disk. Fails, with no temporary left behind
// and the failed step's reason, when any step fails or `from` is neither a file nor a link. `kind` is what `from` was seen to be
// without following it; a link whose target cannot be read as a link (a Windows reparse point) is
// never copied, as copying would read through it.
Result<void> copy_into_place(const std::filesystem::path& from, const std::filesystem::path& to, platform::EntryKind kind);

}  // namespace quill::rest
