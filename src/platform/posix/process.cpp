#include "platform/process.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace quill::platform {
namespace {

// Runs `argv` in a grandchild so that nobody has to reap it: the child forks once more and exits at
// once, the grandchild belongs to init. An exec failure travels back through a pipe that closes by
// itself when exec succeeds. Between fork and exec only async-signal-safe calls are made.
Result<void> start_orphan(const char* file, char* const* argv, bool search_path) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return std::unexpected(os_error(error));
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            if (search_path) {
                ::execvp(file, argv);
            } else {
                ::execv(file, argv);
            }
            const int error = errno;
            (void)!::write(pipe_fds[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            (void)!::write(pipe_fds[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(pipe_fds[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    ::close(pipe_fds[0]);
    if (got == static_cast<ssize_t>(sizeof exec_error)) return std::unexpected(os_error(exec_error));
    return {};
}

std::vector<char*> argv_of(std::string& program, std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Result<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::string path = program.string();
    std::vector<std::string> copy = args;
    auto argv = argv_of(path, copy);
    return start_orphan(path.c_str(), argv.data(), false);
}

namespace {

// xdg-open takes links and paths alike. Started directly: the launcher here has no rights beyond
// the player's.
Result<void> open_with_desktop(const std::string& link_or_path) {
    std::string opener = "xdg-open";
    std::vector<std::string> args{link_or_path};
    auto argv = argv_of(opener, args);
    return start_orphan(opener.c_str(), argv.data(), true);
}

}  // namespace

Result<void> open_link(const std::string& link) { return open_with_desktop(link); }

Result<void> open_folder(const std::string& path) { return open_with_desktop(path); }

Result<std::filesystem::path> current_executable() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0) return std::unexpected(os_error(errno));
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace quill::platform
