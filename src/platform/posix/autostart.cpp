/*
 * Turns autostart on and off through one desktop entry file, whose presence is the whole state:
 * the query never reads its contents. Enabling writes the entry under a temporary name and renames
 * it into place, and disabling deletes it. All three take the path from the same helper, so they
 * agree while the environment is unchanged.
 */
#include "platform/autostart.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/os_error.hpp"

namespace quill::platform {
namespace {

// An XDG autostart entry in the user's configuration folder.
Result<std::filesystem::path> entry_path() {
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        config = std::filesystem::path(home) / ".config";
    } else {
        return fail(ErrorKind::NotConnected, "no home folder to hold the autostart entry");
    }
    return config / "autostart" / "QuillstoneLauncher.desktop";
}

std::unexpected<Error> from(const std::error_code& error) { return std::unexpected(os_error(error.value())); }

}  // namespace

std::string desktop_exec_value(const std::filesystem::path& executable) {
    // Inside the quotes, ", `, $ and \ take a backslash; the value as a whole then escapes each
    // backslash once more, and % is doubled for the field-code rule.
    std::string quoted = "\"";
    // For example, /opt/a$b 5% becomes "/opt/a\\$b 5%%", quotes included.
    for (const char c : executable.string()) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '\\') {
            // One backslash becomes two for the quoting and each of those is doubled, so four
            // reach the file.
            quoted += "\\\\\\\\";
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

Result<bool> autostart_is_enabled() {
    auto path = entry_path();
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    // A missing file or folder is a plain false here, not an error.
    const bool exists = std::filesystem::exists(*path, error);
    if (error) return from(error);
    return exists;
}

Result<void> enable_autostart(const std::filesystem::path& executable) {
    auto path = entry_path();
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (error) return from(error);
    // In the same folder as the entry, so the rename stays within one file system.
    const auto temporary = path->string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "[Desktop Entry]\nType=Application\nName=Quillstone Launcher\nExec=" << desktop_exec_value(executable)
            << "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
        if (!out) return std::unexpected(os_error(EIO));
    }
    // Must follow the block above, whose end closes the stream and writes out buffered text.
    std::filesystem::rename(temporary, *path, error);
    if (error) return from(error);
    return {};
}

Result<void> disable_autostart() {
    auto path = entry_path();
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    // Removing an absent entry sets no error, so disabling twice succeeds.
    std::filesystem::remove(*path, error);
    if (error) return from(error);
    return {};
}

}  // namespace quill::platform
