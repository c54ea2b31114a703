#pragma once
// Moving one entry where a rename cannot: onto another file system.

#include <filesystem>

namespace quill::rest {

// Copies `from` (a file, or a link as a link) beside `to` under a temporary name in `to`'s folder,
// checks the copy against the original (a file's size and every byte, a link's target), and then
// renames it over `to` in one step, so `to` never holds a partial copy. `from` is left in place:
// the caller removes it once the copy is safely on the disk. False, with no temporary left behind,
// when any step fails or `from` is neither a file nor a link.
bool copy_into_place(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quill::rest
