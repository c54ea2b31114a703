/*
 * Carries bytes between two processes of the same machine over a Unix stream socket named by a
 * path. The serving side calls serve_handoff_channel and then accept on the listener; the other
 * side calls open_handoff_channel, and both end up with a HandoffConnection. That object owns its
 * socket and closes it when it goes, while the listener also removes the socket's file.
 * peer_process tells who is at the other end.
 */
#include "platform/handoff_channel.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace quill::platform {
namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

Result<sockaddr_un> address_of(std::string_view path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte must stay free for the closing zero. With Linux's 108-byte sun_path, 107 characters
    // fit and 108 are refused. An empty path names no file, so it is refused too.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return fail(ErrorKind::InvalidInput, "the hand-off channel's path does not fit a local socket");
    }
    // copy adds no closing zero; it comes from the zeroed struct.
    path.copy(address.sun_path, path.size());
    return address;
}

}  // namespace

HandoffConnection& HandoffConnection::operator=(HandoffConnection&& other) noexcept {
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

// The result of closing is dropped here; a caller who needs it calls close first.
HandoffConnection::~HandoffConnection() { (void)close(); }

Result<void> HandoffConnection::close() {
    if (handle_ == kInvalid) return {};
    // The handle is marked invalid before the result is known, so a second close, or the
    // destructor after a failed one, does nothing and cannot hit a reused number.
    if (::close(fd_of(std::exchange(handle_, kInvalid))) != 0) return last_error();
    return {};
}

// The kernel supplies these credentials, not the peer's messages, and they date from when the
// connection was made. A pid of 0 can appear when the peer is outside this process's pid
// namespace.
Result<ProcessId> HandoffConnection::peer_process() const {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd_of(handle_), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return last_error();
    if (credentials.pid <= 0) return fail(ErrorKind::Other, "the hand-off channel's peer is unknown");
    if (credentials.uid != ::getuid()) return fail(ErrorKind::Other, "the hand-off channel's peer runs as another user");
    return static_cast<ProcessId>(credentials.pid);
}

Result<void> HandoffConnection::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error; otherwise SIGPIPE would end
        // the process by default.
        const ssize_t n = ::send(fd_of(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) return fail(ErrorKind::WriteZero, "the hand-off channel took no bytes");
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// Returns after one successful receive, so the result may be shorter than `into` and callers loop
// for more. For a non-empty buffer, 0 means the peer has finished sending.
Result<std::size_t> HandoffConnection::read(std::span<std::uint8_t> into) {
    for (;;) {
        const ssize_t n = ::recv(fd_of(handle_), into.data(), into.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return last_error();
    }
}

Result<HandoffConnection> open_handoff_channel(std::string_view path) {
    auto address = address_of(path);
    if (!address) return std::unexpected(address.error());
    // The connection owns the socket from here, so each early return below closes it.
    HandoffConnection connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection.valid()) return last_error();
    // The send time-out bounds the connect too (a full backlog) and every send after it.
    const auto ms = kHandoffTimeout.count();
    // Whole seconds and the rest in microseconds: 2500 ms would become 2 s and 500000 µs.
    const timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    if (::setsockopt(fd_of(connection.native()), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) return last_error();
    // A blocking connect to a local stream socket waits while the server's backlog is full: the
    // counterpart of waiting for a busy pipe instance.
    if (::connect(fd_of(connection.native()), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return last_error();
    }
    return connection;
}

// The old object's handle becomes -1, so its destructor does not remove the socket file still in
// use here.
HandoffListener::HandoffListener(HandoffListener&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

HandoffListener::~HandoffListener() {
    if (handle_ < 0) return;
    ::close(fd_of(handle_));
    // Only a socket is ever removed; another file put there since is not ours.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
}

Result<HandoffConnection> HandoffListener::accept(std::chrono::milliseconds timeout) {
    // poll takes the timeout in milliseconds; a negative one waits without limit.
    pollfd waiting{fd_of(handle_), POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
        if (ready > 0) break;
        if (ready == 0) return fail(ErrorKind::Other, "nobody connected to the hand-off channel in time");
        if (errno != EINTR) return last_error();
    }
    // SOCK_CLOEXEC is set in the same step as the accept, leaving no moment in which a program
    // started by another thread could inherit the socket.
    HandoffConnection connection(::accept4(fd_of(handle_), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) return last_error();
    return connection;
}

Result<HandoffListener> serve_handoff_channel(std::string_view path) {
    auto address = address_of(path);
    if (!address) return std::unexpected(address.error());
    const std::string file(path);
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        // A socket left by a run that ended without cleaning up; anything else is not ours to remove.
        if (!S_ISSOCK(st.st_mode)) {
            return fail(ErrorKind::InvalidInput, "a file that is not a socket is in the hand-off channel's place");
        }
        // bind fails with EADDRINUSE while any file has the name, so the old socket must go first.
        if (::unlink(file.c_str()) != 0) return last_error();
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return last_error();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(os_error(error));
    }
    // The listener now owns both descriptor and file, so if listen fails its destructor cleans up;
    // a failed bind above had to close fd by hand.
    HandoffListener listener(fd, file);
    // Clients can connect only once listen has succeeded; up to about 4 may then queue before
    // accept takes them.
    if (::listen(fd, 4) != 0) return last_error();
    return listener;
}

}  // namespace quill::platform
