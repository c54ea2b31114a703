#include "platform/child_process.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/files.hpp"
#include "platform/os_error.hpp"

extern char** environ;

namespace quill::platform {
namespace {

// A file the launcher downloaded arrives without the execute bit (Windows has no such bit), so a
// regular file the owner may not run gets the owner's execute bit before it is started. Nothing is
// reported here: a file that still cannot run fails the start with the system's text.
void let_owner_execute(const std::filesystem::path& program) {
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) != 0) return;
    (void)::chmod(program.c_str(), (st.st_mode & 07777) | S_IXUSR);
}

// RAII for the spawn's file actions.
class SpawnActions {
public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

void close_fd(std::intptr_t fd) { ::close(static_cast<int>(fd)); }

// /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold spaces and parentheses, so the
// fields are read after the last ')'.
bool parent_of(ProcessId pid, ProcessId& parent) {
    auto contents = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    if (!contents) return false;
    const std::string text(contents->begin(), contents->end());
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 4 >= text.size()) return false;
    const char* first = text.data() + close + 4;  // past ") S "
    const char* last = text.data() + text.size();
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc{} || end == first) return false;
    parent = value;
    return true;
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
    if (handle_ != kInvalid) close_fd(std::exchange(handle_, kInvalid));
}

Result<std::size_t> OutputPipe::read(std::span<std::uint8_t> into) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), into.data(), into.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(os_error(errno));
    }
}

struct ChildProcess::State {
    pid_t pid = 0;
    bool ended = false;  // waited for already
    OutputPipe output;

    State(pid_t id, OutputPipe pipe) : pid(id), output(std::move(pipe)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Not waited for: reaped on a thread of its own.
    ~State() {
        if (ended) return;
        try {
            std::thread([pid = pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            // Without a thread the ended program stays a zombie until the launcher ends: harmless.
        }
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

ProcessId ChildProcess::id() const { return state_ ? static_cast<ProcessId>(state_->pid) : 0; }

OutputPipe ChildProcess::take_output() { return state_ ? std::move(state_->output) : OutputPipe(); }

Result<int> ChildProcess::wait() {
    if (!state_ || state_->ended) return fail(ErrorKind::InvalidInput, "no process to wait for");
    int status = 0;
    while (::waitpid(state_->pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(os_error(errno));
    }
    state_->ended = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The launcher here holds no rights beyond the player's own (no setuid, nothing like an elevated
// token), so what it starts for the player is started directly.
Result<ChildProcess> start_as_player(const std::filesystem::path& program) {
    let_owner_execute(program);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    OutputPipe read_end(ends[0]);
    const int write_end = ends[1];
    SpawnActions actions;
    // dup2 clears close-on-exec on the copy; closefrom then drops every other descriptor, also
    // those opened elsewhere in the launcher without close-on-exec.
    int failed = actions.ok() ? 0 : ENOMEM;
    if (failed == 0) failed = ::posix_spawn_file_actions_adddup2(actions.get(), write_end, STDOUT_FILENO);
    if (failed == 0) failed = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    pid_t pid = 0;
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    if (failed == 0) failed = ::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv, environ);
    ::close(write_end);
    if (failed != 0) return std::unexpected(os_error(failed));
    return ChildProcess(std::make_unique<ChildProcess::State>(pid, std::move(read_end)));
}

bool is_same_or_descendant(ProcessId candidate, ProcessId root) {
    // Bounded, in case the links change under us into a loop.
    for (int depth = 0; depth < 4096; ++depth) {
        if (candidate == root) return true;
        if (candidate <= 1) return false;
        ProcessId parent = 0;
        if (!parent_of(candidate, parent)) return false;
        candidate = parent;
    }
    return false;
}

ProcessId current_process_id() { return static_cast<ProcessId>(::getpid()); }

}  // namespace quill::platform
