#pragma once
// Starting other programs, and facts about the running one.

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quill::platform {

// Starts `program` (a path, used as it is) with `args`, without a console window and without a
// shell, and does not wait for it. Fails when the program cannot be started. For the launcher's
// own executable only (the self-update), which runs with the launcher's rights; anything started
// for the player goes through player_start's way.
Result<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Opens a link in the user's browser, started for the player (platform/player_start.hpp):
// xdg-open here, "cmd" "/C" "start" on Windows (the link escaped so that the command interpreter
// hands it on as exactly that text). Not waited for; fails when nothing could be started.
Result<void> open_link(const std::string& link);

// Shows a folder (a UTF-8 path) in the file manager, started for the player: xdg-open here,
// "explorer" on Windows. Not waited for; fails when nothing could be started.
Result<void> open_folder(const std::string& path);

// The full path of the running executable.
Result<std::filesystem::path> current_executable();

}  // namespace quill::platform
