#pragma once

#include <filesystem>
#include <functional>
#include <iostream>

namespace quill::rest {

// Removes `path` and everything below it, going on past whatever cannot be removed. The walk and
// every removal go through folders held open, never through a link: a link the walk listed goes as
// itself, where the system can remove a link without following it; one met where a file or folder
// was listed is left in place, and each such link is a line on `errors`. False when `path` did not
// exist; otherwise whether it still exists afterwards (true: the removal did not complete, and part
// of the tree may be gone). `after_walk` runs between the walk and the first removal (for tests
// that change the tree there).
bool recursive_delete(const std::filesystem::path& path, std::ostream& errors = std::cerr,
                      const std::function<void()>& after_walk = {});

}  // namespace quill::rest
