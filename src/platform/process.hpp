#pragma once
// Starting other programs, and facts about the running one.

#include <filesystem>
#include <string>
#include <vector>

#include "common/io_error.hpp"

namespace quill::platform {

// Starts `program` (a path, used as it is) with `args`, without a console window and without a
// shell, and does not wait for it. Fails when the program cannot be started.
IoResult<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Hands a link or a path to the desktop's opener (xdg-open here; cmd start / explorer on
// Windows), as one argument, without a shell, not waited for. Failures to start are ignored.
void open_with_desktop(const std::string& link_or_path);

// The full path of the running executable.
IoResult<std::filesystem::path> current_executable();

}  // namespace quill::platform
