/*
 * Works out per-user configuration and data folders from environment variables alone, without
 * creating them or checking that they exist. Both lookups leave the choice of base to one shared
 * function and append the application's id to its answer.
 */
#include "platform/app_data.hpp"

#include <cstdlib>
#include <string>

#include "platform/posix/xdg_dirs.hpp"

namespace quill::platform {

Result<std::filesystem::path> xdg_base_dir(const char* xdg_value, const char* home, std::string_view below_home,
                                           std::string_view variable) {
    // An empty or relative value counts as unset: XDG_CONFIG_HOME=conf with HOME=/home/u gives
    // /home/u/.config.
    if (xdg_value != nullptr && *xdg_value == '/') return std::filesystem::path(xdg_value);
    if (home != nullptr && *home == '/') return std::filesystem::path(home) / below_home;
    return fail(ErrorKind::NotConnected, "neither " + std::string(variable) + " nor HOME names an absolute folder");
}

Result<std::filesystem::path> app_data_dir(std::string_view app_id) {
    auto base = xdg_base_dir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config", "XDG_CONFIG_HOME");
    if (!base) return base;
    return *base / app_id;
}

Result<std::filesystem::path> user_data_dir(std::string_view app_id) {
    auto base = xdg_base_dir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), ".local/share", "XDG_DATA_HOME");
    if (!base) return base;
    return *base / app_id;
}

}  // namespace quill::platform
