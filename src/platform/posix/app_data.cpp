#include "platform/app_data.hpp"

#include <cstdlib>

namespace quill::platform {

IoResult<std::filesystem::path> app_data_dir(std::string_view app_id) {
    // Relative values are ignored, as the XDG base directory rules ask.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / app_id;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".config" / app_id;
    }
    return io_fail(IoErrorKind::NotConnected, "neither XDG_CONFIG_HOME nor HOME names an absolute folder");
}

}  // namespace quill::platform
