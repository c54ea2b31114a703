#pragma once
// Start with the system for the current user, with no extra arguments.

#include <filesystem>

#include "common/error.hpp"

namespace quill::platform {

Result<bool> autostart_is_enabled();
Result<void> enable_autostart(const std::filesystem::path& executable);
Result<void> disable_autostart();

#ifndef _WIN32
// The desktop entry's Exec value for `executable`: quoted and escaped by the desktop entry rules.
std::string desktop_exec_value(const std::filesystem::path& executable);
#endif

}  // namespace quill::platform
