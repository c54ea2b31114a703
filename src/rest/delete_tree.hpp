#pragma once

#include <filesystem>

namespace quill::rest {

// Removes `path` and everything below it, links never followed, going on past whatever cannot be
// removed. False when `path` did not exist; otherwise whether it still exists afterwards (true: the
// removal did not complete, and part of the tree may be gone).
bool recursive_delete(const std::filesystem::path& path);

}  // namespace quill::rest
