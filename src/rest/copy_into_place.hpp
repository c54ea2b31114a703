#pragma once
// Moving one entry where a rename cannot: onto another file system.

#include <filesystem>

#include "common/error.hpp"
#include "platform/folder.hpp"
#include "platform/folder_entries.hpp"

namespace quill::rest {

// Copies the entry `name` of the folder `from` (a file, or a link as a link) beside `to_name` in the
// folder `to` under a temporary name, checks the copy against the original (a file's size and every
// byte, a link's target), and then renames it over `to_name` in one step, so `to_name` never holds a
// partial copy. The original is left in place: the caller removes it once the copy is safely on the
// disk. Fails, with no temporary left behind and the failed step's reason, when any step fails or
// the entry is neither a file nor a link. `kind` is what the entry was seen to be without following
// it; an entry that is something else by now is not copied, and a link whose target cannot be read
// as a link (a Windows reparse point) never is, as copying would read through it.
Result<void> copy_into_place(const platform::Folder& from, const std::filesystem::path& name, platform::EntryKind kind,
                             const platform::Folder& to, const std::filesystem::path& to_name);

}  // namespace quill::rest
