#pragma once
// Which files of a build must be fetched before it can be played.

#include <functional>
#include <iostream>
#include <string_view>
#include <vector>

#include "rest/parallel_pool.hpp"
#include "config/records.hpp"
#include "catalogue/records.hpp"
#include "catalogue/file_request.hpp"

namespace quill::rest {

// Whether a file at `inside` (its path inside the build) is compared with the catalogue. Outside
// the build's "client" folder every file is; inside it only those below one of `parts.dirs` (the
// element right after "client") and those named by `parts.files` ("\" read as "/"), so the player's
// own options and additions there survive.
bool is_verified(std::string_view inside, const catalogue::VerifyComponents& parts);

// The files of `output` (one per distinct download_path, in catalogue order) that are missing or
// wrong below `settings.game_dir`, as [download_path, size] requests. Every file when the folder
// cannot be opened (a fresh installation, or a game folder that is itself a link); none when
// `fastest` and the folder exists. Else each verified file is compared on `pool`: a size that
// differs from the catalogue's, a file that cannot be opened or read, or an MD5 digest that differs
// makes it needed. Files are opened through the game folder's folders held open, never through a
// link: a file at or behind a link is needed and never read, and each such link is a line on
// `errors`. A name that would lead outside the game folder is never read and always needed. Never
// fails. `before_reading` runs once the game folder is open, before the first file is (for tests
// that change the tree there).
std::vector<catalogue::FileRequest> check_client_updates(const catalogue::Output& output, const config::Settings& settings,
                                                         bool fastest, ParallelPool& pool, std::ostream& errors = std::cerr,
                                                         const std::function<void()>& before_reading = {});

}  // namespace quill::rest
