#pragma once
// The current user's folders for an application's own settings and data.

#include <filesystem>
#include <string_view>

#include "common/error.hpp"

namespace quill::platform {

// The user's application data folder joined with `app_id`: the roaming application data folder on
// Windows; `$XDG_CONFIG_HOME` (else `$HOME/.config`) here. Only finds the path: nothing is created.
// Fails with the reason when the user's folder cannot be determined.
Result<std::filesystem::path> app_data_dir(std::string_view app_id);

// The user's own data folder joined with `app_id` (where games and other large data go): the
// roaming application data folder on Windows; `$XDG_DATA_HOME` (else `$HOME/.local/share`) here.
// Only finds the path. Fails with the reason when the user's folder cannot be determined.
Result<std::filesystem::path> user_data_dir(std::string_view app_id);

}  // namespace quill::platform
