/*
 * Owns POSIX file descriptors and opens a build's files relative to its folder's descriptor. The
 * kernel looks such names up in the directory that was opened, whatever its old path leads to now.
 */
#include "build_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quill::server {

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it still needs.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OwnedFd::~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
}

Result<BuildFolder> BuildFolder::open(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(ErrorKind::Os, "cannot open " + folder.string() + ": " + std::strerror(errno));
    return BuildFolder(OwnedFd(fd));
}

Result<OwnedFd> BuildFolder::open_file(std::string_view inside) const {
    const std::string relative(inside);
    // `inside` must be relative, because openat ignores the folder's descriptor when given an
    // absolute path.
    const int fd = ::openat(fd_.get(), relative.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(ErrorKind::Os, "cannot open " + relative + ": " + std::strerror(errno));
    return OwnedFd(fd);
}

}  // namespace quill::server
