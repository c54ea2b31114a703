#include "platform/child_process.hpp"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/os_error.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/player_start.hpp"

namespace quill::platform {
namespace {

using windows::Handle;
using windows::native_handle;

// The creation time of a process, or 0 when it cannot be looked at.
ULONGLONG creation_time(ProcessId id) {
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process.valid() || !::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

OutputPipe& OutputPipe::operator=(OutputPipe&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

OutputPipe::~OutputPipe() { close(); }

void OutputPipe::close() {
    if (handle_ != kInvalid) ::CloseHandle(native_handle(std::exchange(handle_, kInvalid)));
}

Result<std::size_t> OutputPipe::read(std::span<std::uint8_t> into) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    if (::ReadFile(native_handle(handle_), into.data(), want, &got, nullptr)) return got;
    // Every writer has closed its end: the end of the stream.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return last_error();
}

// Closing the process handle leaves the program running; nothing needs to be reaped here.
struct ChildProcess::State {
    ProcessId id = 0;
    Handle process;
    bool ended = false;  // waited for already
    OutputPipe output;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

ProcessId ChildProcess::id() const { return state_ ? state_->id : 0; }

OutputPipe ChildProcess::take_output() { return state_ ? std::move(state_->output) : OutputPipe(); }

Result<int> ChildProcess::wait() {
    if (!state_ || state_->ended || !state_->process.valid()) {
        return fail(ErrorKind::InvalidInput, "no process to wait for");
    }
    // Without a bound on purpose: this waits for the end of a process the launcher started itself
    // (the game runs for hours); callers wait on their own thread, never inside an exchange.
    if (::WaitForSingleObject(state_->process.get(), INFINITE) == WAIT_FAILED) return last_error();
    state_->ended = true;
    DWORD code = 0;
    if (!::GetExitCodeProcess(state_->process.get(), &code)) return last_error();
    return static_cast<int>(code);
}

namespace windows {

Result<ChildProcess> start_with_output_pipe(const std::filesystem::path& program, HANDLE parent) {
    HANDLE read_raw = nullptr;
    HANDLE write_raw = nullptr;
    // Neither end inheritable: the program gets a copy of the write end, the launcher keeps the read end.
    if (!::CreatePipe(&read_raw, &write_raw, nullptr, 0)) return last_error();
    OutputPipe read_end(reinterpret_cast<OutputPipe::Native>(read_raw));
    const Handle write_end(write_raw);
    // No arguments: the command line is the quoted program path alone.
    auto started = create_process(program.wstring(), quote_argument(program.wstring()),
                                  {.input = ::GetStdHandle(STD_INPUT_HANDLE), .output = write_end.get(),
                                   .error = ::GetStdHandle(STD_ERROR_HANDLE)},
                                  parent);
    if (!started) return std::unexpected(started.error());
    return ChildProcess(std::make_unique<ChildProcess::State>(ChildProcess::State{
        .id = static_cast<ProcessId>(started->id), .process = std::move(started->process), .ended = false,
        .output = std::move(read_end)}));
}

}  // namespace windows

Result<ChildProcess> start_as_player(const std::filesystem::path& program) {
    auto parent = windows::player_parent();
    if (!parent) return std::unexpected(parent.error());
    return windows::start_with_output_pipe(program, parent->get());
}

bool is_same_or_descendant(ProcessId candidate, ProcessId root) {
    if (candidate == root) return true;
    const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return false;
    std::unordered_map<ProcessId, ProcessId> parent_of;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        parent_of[entry.th32ProcessID] = entry.th32ParentProcessID;
    }
    // A parent id outlives its process and may be reused: a link counts only when the parent
    // was created before its child.
    ULONGLONG child_created = creation_time(candidate);
    for (int depth = 0; depth < 4096 && child_created != 0; ++depth) {
        const auto link = parent_of.find(candidate);
        if (link == parent_of.end() || link->second == 0 || link->second == candidate) return false;
        const ULONGLONG parent_created = creation_time(link->second);
        if (parent_created == 0 || parent_created > child_created) return false;
        if (link->second == root) return true;
        candidate = link->second;
        child_created = parent_created;
    }
    return false;
}

ProcessId current_process_id() { return static_cast<ProcessId>(::GetCurrentProcessId()); }

}  // namespace quill::platform
