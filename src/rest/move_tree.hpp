#pragma once
// Moving a game folder to another place.

#include <filesystem>
#include <functional>
#include <iostream>

#include "rest/parallel_pool.hpp"

namespace quill::rest {

// Moves everything below `from` (and `from` itself) to `to`, replacing files of the same name
// there. Folders are made first, then files and links (never followed) are renamed, both phases on
// `pool`; the walk and every step go through folders held open on both sides, never through a
// link, and a link met where a file or folder was listed (or, on Windows, any link: it is not moved
// there) is left in place, with a line on `errors`. A file a rename cannot move because `to` is on
// another file system is copied beside its target, checked and renamed into place, and its original
// removed only once the copies are on the disk. A file that cannot be moved at all stays, and so
// does every folder above it; only folders left empty are removed, so nothing is lost and
// everything moved stays moved. Why a copy failed is a line on `errors` too.
// False, touching nothing, when `from` does not exist, when `to` is `from` or lies inside it, when
// `to` cannot be made (or is a link), or when `from` is no longer the folder the walk listed (a
// link by now); true otherwise. `after_walk` runs between the walk and
// the first step (for tests that change the tree there).
bool move_from_to(const std::filesystem::path& from, const std::filesystem::path& to, ParallelPool& pool,
                  std::ostream& errors = std::cerr, const std::function<void()>& after_walk = {});

}  // namespace quill::rest
