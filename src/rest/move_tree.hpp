#pragma once
// Moving a game folder to another place.

#include <filesystem>
#include <iostream>

#include "rest/parallel_pool.hpp"

namespace quill::rest {

// Moves everything below `from` (and `from` itself) to `to`, replacing files of the same name
// there. Folders are made first, then files and links (never followed) are renamed, both phases on
// `pool`. A file a rename cannot move because `to` is on another file system is copied beside its
// target, checked and renamed into place, and its original removed only once the copies are on the
// disk. A file that cannot be moved at all stays, and so does every folder above it; only folders
// left empty are removed, so nothing is lost and everything moved stays moved. Why a copy failed
// is a line on `errors`.
// False, touching nothing, when `from` does not exist, when `to` is `from` or lies inside it, or
// when `to` cannot be made; true otherwise.
bool move_from_to(const std::filesystem::path& from, const std::filesystem::path& to, ParallelPool& pool,
                  std::ostream& errors = std::cerr);

}  // namespace quill::rest
