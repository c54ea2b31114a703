#pragma once
// The current user's folder for an application's own data.

#include <filesystem>
#include <string_view>

#include "common/io_error.hpp"

namespace quill::platform {

// The user's application data folder joined with `app_id`: the roaming application data folder on
// Windows; `$XDG_CONFIG_HOME` (else `$HOME/.config`) here. Only finds the path: nothing is created.
// Fails with the reason when the user's folder cannot be determined.
IoResult<std::filesystem::path> app_data_dir(std::string_view app_id);

}  // namespace quill::platform
