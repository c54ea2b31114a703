#include "platform/windows/player_start.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os_error.hpp"

namespace quill::platform::windows {
namespace {

// Wine runs every program as the one system user, whatever its token says (it marks them all
// elevated, and a console session has no shell window): nothing there holds more than the player.
bool under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A token that cannot be read counts as elevated: the start then needs the shell.
bool token_elevated() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return true;
    const Handle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return true;
    return elevation.TokenIsElevated != 0;
}

std::unexpected<Error> refused() { return fail(ErrorKind::Unavailable, std::string(kRefusedPlayerStart)); }

Result<Handle> open_shell_process() {
    const HWND shell = ::GetShellWindow();
    DWORD id = 0;
    // Gone since the facts were read: still nobody to start it under.
    if (shell == nullptr || ::GetWindowThreadProcessId(shell, &id) == 0 || id == 0) return refused();
    Handle process(::OpenProcess(PROCESS_CREATE_PROCESS | PROCESS_DUP_HANDLE, FALSE, id));
    if (!process.valid()) {
        return fail("the desktop shell's process cannot be opened to start programs as the player: ",
                    os_error(last_os_error_code()));
    }
    return process;
}

// An inheritable copy of one of the launcher's handles in the process that hands it to the new
// program (the parent, or the launcher itself), closed there when it goes. Taken back with
// DUPLICATE_CLOSE_SOURCE into the launcher and closed: Wine refuses the shorter form with no target
// process, and this one holds on both.
class HandedHandle {
public:
    HandedHandle(HANDLE owner, HANDLE value) : owner_(owner), value_(value) {}
    HandedHandle(HandedHandle&& other) noexcept : owner_(other.owner_), value_(std::exchange(other.value_, nullptr)) {}
    HandedHandle(const HandedHandle&) = delete;
    HandedHandle& operator=(const HandedHandle&) = delete;
    HandedHandle& operator=(HandedHandle&&) = delete;
    ~HandedHandle() {
        HANDLE back = nullptr;
        if (value_ != nullptr && ::DuplicateHandle(owner_, value_, ::GetCurrentProcess(), &back, 0, FALSE,
                                                   DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS)) {
            ::CloseHandle(back);
        }
    }
    HANDLE value() const { return value_; }

private:
    HANDLE owner_;
    HANDLE value_;
};

Result<HandedHandle> hand_over(HANDLE own, HANDLE owner) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), own, owner, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return last_error();
    return HandedHandle(owner, copy);
}

class AttributeList {
public:
    explicit AttributeList(DWORD count) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        storage_.resize(size);
        if (!::InitializeProcThreadAttributeList(get(), count, 0, &size)) storage_.clear();
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() {
        if (!storage_.empty()) ::DeleteProcThreadAttributeList(get());
    }
    bool valid() const { return !storage_.empty(); }
    LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::vector<std::uint8_t> storage_;
};

}  // namespace

PlayerStartFacts player_start_facts() {
    if (under_wine()) return {.elevated = false, .shell_window = false};
    return {.elevated = token_elevated(), .shell_window = ::GetShellWindow() != nullptr};
}

Result<Handle> player_parent(PlayerStartFacts facts) {
    switch (player_start_way(facts)) {
        case PlayerStartWay::Directly: return Handle();
        case PlayerStartWay::UnderTheShell: return open_shell_process();
        case PlayerStartWay::Refused: break;
    }
    return refused();
}

Result<StartedProcess> create_process(const std::wstring& application, std::wstring line, const StandardHandles& handles,
                                      HANDLE parent) {
    // The handles the program inherits must be valid in its parent: copies there, named exactly in
    // the handle list (whatever else is inheritable stays), closed there once the program has its own.
    const HANDLE owner = parent != nullptr ? parent : ::GetCurrentProcess();
    std::vector<HandedHandle> handed;
    std::vector<HANDLE> inherited;
    std::array<HANDLE, 3> slots{};
    const std::array<HANDLE, 3> own{handles.input, handles.output, handles.error};
    constexpr std::size_t kOutput = 1;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (own[i] == nullptr || own[i] == INVALID_HANDLE_VALUE) continue;
        auto copy = hand_over(own[i], owner);
        if (!copy && i == kOutput) return std::unexpected(copy.error());
        // The launcher's own input or error stream may be unusable: the program goes without it.
        if (!copy) continue;
        slots[i] = copy->value();
        inherited.push_back(copy->value());
        handed.push_back(std::move(*copy));
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    DWORD flags = CREATE_NO_WINDOW;
    std::optional<AttributeList> attributes;
    if (const DWORD count = (parent != nullptr ? 1 : 0) + (inherited.empty() ? 0 : 1); count > 0) {
        attributes.emplace(count);
        if (!attributes->valid()) return last_error();
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = attributes->get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    if (parent != nullptr && !::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS,
                                                          &parent, sizeof parent, nullptr, nullptr)) {
        return last_error();
    }
    if (!inherited.empty()) {
        if (!::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                         inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return last_error();
        }
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = slots[0];
        startup.StartupInfo.hStdOutput = slots[1];
        startup.StartupInfo.hStdError = slots[2];
    }
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE, flags,
                          nullptr, nullptr, &startup.StartupInfo, &started)) {
        return last_error();
    }
    const Handle thread(started.hThread);
    return StartedProcess{Handle(started.hProcess), started.dwProcessId};
}

}  // namespace quill::platform::windows
