#pragma once

#include <string_view>

namespace quill {

// The launcher's version, MAJOR.MINOR.PATCH: the project's version the build was made with
// (cmake/Version.cmake generates the definition).
std::string_view launcher_version();

}  // namespace quill
