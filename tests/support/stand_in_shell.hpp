#pragma once
// Windows only: a process of the test's own that stands where the desktop shell stands when the
// elevated launcher starts a program for the player (Wine has no elevation and no shell window, so
// the tests name the parent themselves), and what can be seen of the programs started under it.

#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/windows/handle.hpp"
#include "platform/windows/player_start.hpp"
#include "support/build_paths.hpp"
#include "support/scoped_env.hpp"

namespace quill::test {

// The starter double in its "shell" mode, ended with the object. Running once it has said so, with
// the handles of its own set-up open.
class StandInShell {
public:
    StandInShell() {
        const ScopedEnv mode("QUILL_STARTER_DOUBLE", "shell");
        auto started = platform::windows::start_with_output_pipe(starter_double(), nullptr);
        if (!started) return;
        auto output = started->take_output();
        std::string said;
        std::uint8_t buffer[64];
        while (said.find('\n') == std::string::npos) {
            auto n = output.read(buffer);
            if (!n || *n == 0) return;
            said.append(reinterpret_cast<const char*>(buffer), *n);
        }
        id_ = started->id();
        process_ = platform::windows::Handle(
            ::OpenProcess(PROCESS_CREATE_PROCESS | PROCESS_DUP_HANDLE | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id_));
    }
    ~StandInShell() {
        if (process_.valid()) ::TerminateProcess(process_.get(), 0);
    }
    StandInShell(const StandInShell&) = delete;
    StandInShell& operator=(const StandInShell&) = delete;

    bool running() const { return process_.valid(); }
    HANDLE process() const { return process_.get(); }
    DWORD id() const { return id_; }

private:
    platform::windows::Handle process_;
    DWORD id_ = 0;
};

// The parent the system lists for a running process.
inline std::optional<DWORD> parent_process_of(DWORD id) {
    const platform::windows::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == id) return entry.th32ParentProcessID;
    }
    return std::nullopt;
}

// The handle values open in `process`, found by copying each possible value out of it (Wine does
// not count a process's handles; a small process's values stay low): equal before and after a
// start when nothing was left there.
inline std::set<std::uintptr_t> handles_open_in(HANDLE process) {
    std::set<std::uintptr_t> open;
    for (std::uintptr_t value = 4; value < 4096; value += 4) {
        HANDLE copy = nullptr;
        if (::DuplicateHandle(process, reinterpret_cast<HANDLE>(value), ::GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS)) {
            ::CloseHandle(copy);
            open.insert(value);
        }
    }
    return open;
}

}  // namespace quill::test
