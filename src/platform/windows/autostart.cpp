#include "platform/autostart.hpp"

#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/command_line.hpp"

namespace quill::platform {
namespace {

// A value under the current user's Run key starts the program at sign-in, with no arguments.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"QuillstoneLauncher";

std::unexpected<IoError> failed(LSTATUS status) { return std::unexpected(os_error(static_cast<int>(status))); }

}  // namespace

IoResult<bool> autostart_is_enabled() {
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_ANY, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) return true;
    if (status == ERROR_FILE_NOT_FOUND) return false;
    return failed(status);
}

IoResult<void> enable_autostart(const std::filesystem::path& executable) {
    // The path quoted, so a folder with blanks still names this program.
    const std::wstring command = windows::quote_argument(executable.wstring());
    const LSTATUS status =
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName, REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) return failed(status);
    return {};
}

IoResult<void> disable_autostart() {
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return failed(status);
    return {};
}

}  // namespace quill::platform
