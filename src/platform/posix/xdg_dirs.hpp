#pragma once
// The XDG base directory rule, on values handed in rather than read from the environment.

#include <filesystem>
#include <string_view>

#include "common/error.hpp"

namespace quill::platform {

// `xdg_value` when it names an absolute folder (relative values are ignored, as the rule asks),
// else `home` / `below_home` when `home` is absolute; `variable` names the XDG variable in the
// failure text. Either value may be null (unset).
Result<std::filesystem::path> xdg_base_dir(const char* xdg_value, const char* home, std::string_view below_home,
                                           std::string_view variable);

}  // namespace quill::platform
