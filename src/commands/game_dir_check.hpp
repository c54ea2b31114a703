#pragma once
// The game folder a command is handed must be a local folder named by an absolute path: a
// relative one would land wherever the working folder happens to be, and a network share or
// device path would let a page script make the (on Windows elevated) launcher read, write and
// start programs somewhere else.

#include <string>

#include "common/error.hpp"
#include "config/records.hpp"
#include "platform/files.hpp"

namespace quill::commands {

// Fails for a `game_dir` that is not an absolute local path.
inline Result<void> check_game_dir(const config::Settings& settings) {
    if (platform::is_absolute_local_path(settings.game_dir)) return {};
    return fail(ErrorKind::InvalidInput, "Invalid game folder \"" + settings.game_dir + "\": it must be an absolute path on this computer");
}

}  // namespace quill::commands
