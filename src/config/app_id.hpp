#pragma once

#include <string_view>

namespace quill::config {

// The application identifier: the launcher's folder inside the user's settings and data folders.
inline constexpr std::string_view kAppId = "QuillstoneLauncher";

}  // namespace quill::config
