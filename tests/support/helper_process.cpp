/*
 * Starts a child program, optionally with its standard output on a pipe, and collects how it
 * ended, once for Windows and once for POSIX. A value of -1 in process_ or output_ means nothing
 * is held. kill() and wait() take the process out of process_ before reaping it, so the first of
 * them gets the result and a later call returns false or nullopt at once. read_line() depends on
 * output_ alone, so text left in the pipe can still be read after the program was reaped.
 */
#include "support/helper_process.hpp"

#include <thread>
#include <utility>

#include "platform/process.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/command_line.hpp"
#include "platform/windows/wide.hpp"
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quill::test {

namespace {

// The exit code TerminateProcess leaves, as a shell reports a SIGKILL.
[[maybe_unused]] constexpr unsigned kKilledCode = 137;

}  // namespace

// When the running program's own path is unknown, the bare name is returned, which resolves
// against the current directory.
std::filesystem::path beside_this_program(std::string_view file_name) {
    const auto self = platform::current_executable();
    return self ? self->parent_path() / file_name : std::filesystem::path(file_name);
}

#ifdef _WIN32

HelperProcess::HelperProcess(const std::filesystem::path& program, const std::vector<std::string>& args, Output output) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output == Output::Pipe) {
        // Both ends start out inheritable; the flag is then taken off the read end, so the child
        // inherits only the end it writes to.
        if (!::CreatePipe(&read_end, &write_end, &inheritable, 0)) return;
        ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        // This flag replaces all three standard handles together, so input and error must be
        // filled in with the test's own.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = write_end;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        output_ = reinterpret_cast<std::intptr_t>(read_end);
    }
    std::vector<std::wstring> wide_args;
    for (const auto& arg : args) wide_args.push_back(platform::windows::to_wide(arg));
    // CreateProcessW may write into its command line, so it needs this modifiable string.
    std::wstring line = platform::windows::command_line(program.wstring(), wide_args);
    PROCESS_INFORMATION info{};
    const BOOL created = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, output == Output::Pipe, 0,
                                          nullptr, nullptr, &startup, &info);
    // The test's copy of the write end must go, even after a failed start: while it is open the
    // pipe never reports its end, and read_line() would wait out its whole limit.
    if (write_end != nullptr) ::CloseHandle(write_end);
    if (!created) return;
    ::CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
}

HelperProcess::~HelperProcess() {
    kill();
    if (output_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(output_));
}

bool HelperProcess::started() const { return process_ != -1; }

std::string HelperProcess::read_line(std::chrono::milliseconds limit) {
    const auto pipe = reinterpret_cast<HANDLE>(output_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_ != -1 && seen_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        DWORD available = 0;
        // Peeking does not block, whereas ReadFile on an empty pipe would hold the loop past its
        // deadline.
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // ended, pipe closed
        if (available == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // poll interval
            continue;
        }
        char buffer[64];
        DWORD got = 0;
        if (!::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        seen_.append(buffer, got);
    }
    return seen_;
}

bool HelperProcess::kill() {
    if (process_ == -1) return false;
    const auto process = reinterpret_cast<HANDLE>(std::exchange(process_, -1));
    // A zero timeout only asks for the state. If the program ends by itself before
    // TerminateProcess takes effect, its own exit code makes the result false.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (running) ::TerminateProcess(process, kKilledCode);
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return running && code == kKilledCode;
}

std::optional<int> HelperProcess::wait() {
    if (process_ == -1) return std::nullopt;
    const auto process = reinterpret_cast<HANDLE>(std::exchange(process_, -1));
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    const bool read = ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    // The unsigned code is reinterpreted as signed: 0xC0000005 comes back as -1073741819.
    return read ? std::optional<int>(static_cast<int>(code)) : std::nullopt;
}

#else

HelperProcess::HelperProcess(const std::filesystem::path& program, const std::vector<std::string>& args, Output output) {
    int ends[2] = {-1, -1};
    if (output == Output::Pipe) {
        // Close-on-exec keeps both original ends out of the child; the duplicate that becomes its
        // standard output does not carry the flag.
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        output_ = ends[0];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::Pipe) posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const std::string program_text = program.string();
    // These pointers borrow from program_text and args, which outlive the spawn call; a null
    // pointer must end the list.
    std::vector<const char*> argv{program_text.c_str()};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program_text.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ) == 0) {
        process_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (ends[1] != -1) ::close(ends[1]);
}

HelperProcess::~HelperProcess() {
    kill();
    if (output_ != -1) ::close(static_cast<int>(output_));
}

bool HelperProcess::started() const { return process_ > 0; }

std::string HelperProcess::read_line(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_ != -1 && seen_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{static_cast<int>(output_), POLLIN, 0};
        // Waiting in slices of 100 ms lets the deadline be checked again, so the limit can be
        // overrun by up to a slice: with 250 ms and a silent program, the return comes at about
        // 300 ms.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[64];
        const ssize_t got = ::read(static_cast<int>(output_), buffer, sizeof buffer);
        if (got <= 0) break;
        seen_.append(buffer, static_cast<std::size_t>(got));
    }
    return seen_;
}

bool HelperProcess::kill() {
    if (process_ <= 0) return false;
    const auto pid = static_cast<pid_t>(std::exchange(process_, -1));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that had already ended keeps its pid until waitpid, so the signal changes nothing
    // and the status shows its own exit, giving false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::optional<int> HelperProcess::wait() {
    if (process_ <= 0) return std::nullopt;
    int status = 0;
    // The pid is cleared as it is reaped, because the system may then give the number to another
    // process.
    if (::waitpid(static_cast<pid_t>(std::exchange(process_, -1)), &status, 0) < 0 || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

#endif

}  // namespace quill::test
