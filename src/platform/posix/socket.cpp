/*
 * Wraps the system's stream socket calls so that failures come back as Result values and each
 * descriptor has one owning Socket. A client resolves a host, then passes one of the addresses to
 * connect_to; a server listens, then calls accept_from for each connection. Addresses travel as
 * raw sockaddr bytes from the resolver to connect, without being parsed in between. Sockets made
 * here are close-on-exec, so programs started later do not inherit them.
 */
#include "platform/socket.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace quill::platform {
namespace {

int fd_of(const Socket& s) { return static_cast<int>(s.native()); }

// Splits milliseconds for timeval: 2500 becomes 2 s and 500000 µs. Zero switches the timeout off,
// so calls wait without limit.
Result<void> set_timeout(const Socket& s, int option, std::uint32_t ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (::setsockopt(fd_of(s), SOL_SOCKET, option, &tv, sizeof tv) != 0) return last_error();
    return {};
}

}  // namespace

std::string SocketAddress::to_string() const {
    char host[INET6_ADDRSTRLEN] = {};
    const auto* sa = reinterpret_cast<const sockaddr*>(raw.data());
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(raw.data());
        ::inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(raw.data());
    ::inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    // Appended piece by piece: g++ 12 at -O2 mistakes "literal" + string for an overlapping copy.
    std::string text = "[";
    text.append(host).append("]:").append(std::to_string(ntohs(in6->sin6_port)));
    return text;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    // On self-assignment, close would throw away the very handle that is to be kept.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

Socket::~Socket() { close(); }

void Socket::close() {
    if (handle_ != kInvalid) {
        ::close(static_cast<int>(handle_));
        // Makes a second close do nothing; the number may by then belong to another open file.
        handle_ = kInvalid;
    }
}

// A timeout set on the socket shows up as an error, not as 0. An empty `into` can also give 0,
// which then does not mean that the peer closed.
Result<std::size_t> Socket::receive(std::span<std::uint8_t> into) {
    for (;;) {
        const ssize_t n = ::recv(fd_of(*this), into.data(), into.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == ESHUTDOWN) return 0;
        return last_error();
    }
}

// May take fewer bytes than given, so callers loop over the rest as hand_over does. With
// MSG_NOSIGNAL a closed peer gives the error EPIPE.
Result<std::size_t> Socket::send(std::span<const std::uint8_t> bytes) {
    for (;;) {
        const ssize_t n = ::send(fd_of(*this), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        return last_error();
    }
}

Result<void> Socket::set_receive_timeout_ms(std::uint32_t ms) { return set_timeout(*this, SO_RCVTIMEO, ms); }
Result<void> Socket::set_send_timeout_ms(std::uint32_t ms) { return set_timeout(*this, SO_SNDTIMEO, ms); }

// Turning it on sends small writes at once, where TCP would otherwise hold them back to join them
// with later ones.
Result<void> Socket::set_no_delay(bool on) {
    const int value = on ? 1 : 0;
    if (::setsockopt(fd_of(*this), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) return last_error();
    return {};
}

// Both handles share one connection: closing one leaves the other usable, but shutdown_both or a
// timeout set through either affects both.
Result<Socket> Socket::duplicate() const {
    const int copy = ::fcntl(fd_of(*this), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return last_error();
    return Socket(copy);
}

// Keeps the descriptor open, so its number cannot be reused while another thread is still in a
// call on it. On Linux it also ends a blocked accept, which PosixInstanceLock relies on to stop
// its thread.
void Socket::shutdown_both() {
    if (valid()) ::shutdown(fd_of(*this), SHUT_RDWR);
}

Result<std::vector<SocketAddress>> resolve(std::string_view host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the resolver would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A string_view need not end in NUL, which getaddrinfo requires.
    const std::string host_text(host);
    const std::string port_text = std::to_string(port);
    const int rc = ::getaddrinfo(host_text.c_str(), port_text.c_str(), &hints, &found);
    if (rc != 0) {
        // Only with this code does errno hold the reason; the others have their own texts.
        if (rc == EAI_SYSTEM) return last_error();
        return fail(ErrorKind::Other, std::string("failed to lookup address information: ") + ::gai_strerror(rc));
    }
    std::vector<SocketAddress> addresses;
    for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(at->ai_addr);
        // Copies the bytes, because freeaddrinfo releases the whole list.
        addresses.push_back(SocketAddress{{bytes, bytes + at->ai_addrlen}});
    }
    ::freeaddrinfo(found);
    return addresses;
}

Result<Socket> connect_to(const SocketAddress& address) {
    const auto* sa = reinterpret_cast<const sockaddr*>(address.raw.data());
    Socket socket(::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return last_error();
    for (;;) {
        if (::connect(fd_of(socket), sa, static_cast<socklen_t>(address.raw.size())) == 0) return socket;
        if (errno != EINTR) return last_error();
    }
}

// Starts the connect on a non-blocking socket, waits in poll until it is decided, then makes the
// socket blocking again. With a timeout of 0, only a connect that succeeds at once gets through.
Result<Socket> connect_to(const SocketAddress& address, std::uint32_t timeout_ms) {
    const auto* sa = reinterpret_cast<const sockaddr*>(address.raw.data());
    Socket socket(::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) return last_error();
    if (::connect(fd_of(socket), sa, static_cast<socklen_t>(address.raw.size())) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) return last_error();
        // A fixed end time, so that waits cut short by signals do not add up to more than the
        // timeout.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::unexpected(os_error(ETIMEDOUT));
            pollfd waiting{.fd = fd_of(socket), .events = POLLOUT, .revents = 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
            if (ready > 0) break;
            if (ready < 0 && errno != EINTR) return last_error();
        }
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded or,
        // for example, was refused.
        int failure = 0;
        socklen_t size = sizeof failure;
        if (::getsockopt(fd_of(socket), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return last_error();
        if (failure != 0) return std::unexpected(os_error(failure));
    }
    const int flags = ::fcntl(fd_of(socket), F_GETFL);
    if (flags < 0 || ::fcntl(fd_of(socket), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
    return socket;
}

Result<Socket> listen_loopback(std::uint16_t port, int backlog) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return last_error();
    const int yes = 1;
    ::setsockopt(fd_of(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_of(socket), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return last_error();
    if (::listen(fd_of(socket), backlog) != 0) return last_error();
    return socket;
}

// After listen_loopback with port 0, this tells which port the system picked.
Result<std::uint16_t> local_port(const Socket& socket) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return last_error();
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
}

Result<Socket> accept_from(const Socket& listener) {
    for (;;) {
        const int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return Socket(fd);
        // ECONNABORTED concerns one client that left before it was accepted, so the listener goes
        // on waiting.
        if (errno != EINTR && errno != ECONNABORTED) return last_error();
    }
}

Result<std::string> peer_host(const Socket& socket) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd_of(socket), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return last_error();
    char host[INET6_ADDRSTRLEN] = {};
    const void* where = addr.ss_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr)
                                                   : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr);
    if (::inet_ntop(addr.ss_family, where, host, sizeof host) == nullptr) return last_error();
    return std::string(host);
}

}  // namespace quill::platform
