/*
 * Tells how many bytes an ordinary user may still write on the file system a path lies on, and
 * flushes all of a file system's cached writes through a descriptor opened on it.
 */
#include "platform/disk.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/posix/fd.hpp"

namespace quill::platform {
using posix::Fd;

Result<std::uint64_t> available_space(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path at = std::filesystem::absolute(path.empty() ? std::filesystem::path(".") : path, ec);
    if (ec) return std::unexpected(os_error(ec.value()));
    // A folder that is yet to be made lands on the file system of its nearest existing ancestor.
    while (true) {
        struct statvfs info {};
        if (::statvfs(at.c_str(), &info) == 0) {
            return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
        }
        const int error = errno;
        // Just a missing or non-folder element sends the search up, and it ends at the root, which
        // is its own parent. With only /data present, /data/new/sub fails twice with ENOENT before
        // /data answers.
        if ((error != ENOENT && error != ENOTDIR) || at == at.root_path()) return std::unexpected(os_error(error));
        at = at.parent_path();
    }
}

Result<void> flush_volume(const std::filesystem::path& path) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::syncfs(fd.get()) != 0) return std::unexpected(os_error(errno));
    return {};
}

}  // namespace quill::platform
