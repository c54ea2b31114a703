#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/posix/fd.hpp"

namespace quill::platform {
namespace {

using posix::Fd;

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// True when a process other than this one runs the program file `target` (a canonical path).
// Processes we may not look into (another user's) cannot run a file this user is about to
// replace in a folder of their own, so they are passed over.
bool runs_elsewhere(const std::filesystem::path& target) {
    std::unique_ptr<DIR, DirClose> proc(::opendir("/proc"));
    if (!proc) return false;
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos || name == self) continue;
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink(std::filesystem::path("/proc") / name / "exe", ec);
        if (!ec && exe == target) return true;
    }
    return false;
}

}  // namespace

std::string_view executable_suffix() { return ""; }

char path_separator() { return '/'; }

bool is_absolute_local_path(std::string_view path) {
    return path.starts_with('/') && path.find('\0') == std::string_view::npos;
}

Result<FileContents> read_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(os_error(errno));
    FileContents contents;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) contents.bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            contents.stopped_by = os_error(errno);
            break;
        }
        if (got == 0) break;
        contents.bytes.insert(contents.bytes.end(), buffer, buffer + got);
    }
    return contents;
}

Result<void> save_executable(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777));
    if (!fd.valid()) return std::unexpected(os_error(errno));
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return std::unexpected(os_error(errno));
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    // An existing file keeps its mode through O_TRUNC, and a new one got the umask: execute for
    // whoever may read it, as chmod +x would.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(os_error(errno));
    const mode_t mode = info.st_mode & 07777;
    if (::fchmod(fd.get(), mode | ((mode & 0444) >> 2)) != 0) return std::unexpected(os_error(errno));
    if (fd.close() != 0) return std::unexpected(os_error(errno));
    return {};
}

Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error(errno));
    return {};
}

bool wait_until_replaceable(const std::filesystem::path& path, WaitBounds bounds) {
    // A running program's file may be renamed over at any time here, but the old launcher must
    // have ended before the new one takes its place (single instance, its files).
    std::error_code ec;
    const auto target = std::filesystem::canonical(path, ec);
    if (ec) return true;  // gone already: nothing holds it
    const auto deadline = std::chrono::steady_clock::now() + bounds.limit;
    while (runs_elsewhere(target)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(bounds.interval, deadline - now));
    }
    return true;
}

}  // namespace quill::platform
