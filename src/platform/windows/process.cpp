#include "platform/process.hpp"

#include <windows.h>

#include "common/utf8_path.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/player_start.hpp"
#include "platform/windows/wide.hpp"

namespace quill::platform {
namespace {

// Starts `application` with the whole `line` as its command line, without a console window and
// without handing it any handle, and lets it run on its own.
Result<void> start_detached(const std::wstring& application, std::wstring line, HANDLE parent) {
    auto started = windows::create_process(application, std::move(line), {}, parent);
    if (!started) return std::unexpected(started.error());
    return {};
}

// The same, for the player.
Result<void> start_for_player(const std::wstring& application, std::wstring line) {
    auto parent = windows::player_parent();
    if (!parent) return std::unexpected(parent.error());
    return start_detached(application, std::move(line), parent->get());
}

// A program of the system's own folders, by its full path, so that a file of the same name
// beside the launcher is never the one started.
std::wstring system_program(bool windows_folder, std::wstring_view name) {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = windows_folder ? ::GetWindowsDirectoryW(folder, MAX_PATH) : ::GetSystemDirectoryW(folder, MAX_PATH);
    std::wstring path(folder, length <= MAX_PATH ? length : 0);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + std::wstring(name);
}

}  // namespace

Result<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<std::wstring> wide_args;
    for (const auto& a : args) wide_args.push_back(windows::to_wide(a));
    return start_detached(program.wstring(), windows::command_line(program.wstring(), wide_args), nullptr);
}

// /D: no AutoRun command of the registry runs first. The empty title: "start" takes a first
// argument in quotes as the window's title, and a link must never be that.
Result<void> open_link(const std::string& link) {
    return start_for_player(system_program(false, L"cmd.exe"), L"cmd /D /C start \"\" " + windows::cmd_start_link(windows::to_wide(link)));
}

Result<void> open_folder(const std::string& path) {
    return start_for_player(system_program(true, L"explorer.exe"), L"explorer " + windows::quote_argument(windows::to_wide(path)));
}

Result<std::filesystem::path> current_executable() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::unexpected(os_error(last_os_error_code()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);  // cut short: try again with more room
    }
}

}  // namespace quill::platform
