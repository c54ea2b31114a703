/*
 * TCP sockets over Winsock, with errors returned as values built from the system's codes. Outgoing
 * connections run from resolve, which turns a host name into raw addresses, to connect_to, which
 * makes a socket of the address's family; incoming ones run from listen_loopback to accept_from.
 * Both new_socket and resolve start Winsock before anything else. A Socket owns its handle and
 * closes it when destroyed, so an early return after a failed step leaks nothing.
 */
#include "platform/socket.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"

namespace quill::platform {
namespace {

SOCKET sock_of(const Socket& s) { return static_cast<SOCKET>(s.native()); }

// Must run straight after the call that failed, as a later Winsock call may overwrite the code. In
// a return statement it runs before a local Socket is closed.
std::unexpected<Error> last_socket_error() { return std::unexpected(os_error(::WSAGetLastError())); }

// Winsock is started once for the whole process, on first use, and stays up until it ends.
Result<void> winsock_ready() {
    // The initialiser runs once even when several threads arrive together, and its result is kept:
    // after a failed start, later calls report the same error.
    static const int started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) return std::unexpected(os_error(started));
    return {};
}

// Sockets are never inherited by a started program.
Result<Socket> new_socket(int family) {
    if (auto ready = winsock_ready(); !ready) return std::unexpected(ready.error());
    // Windows applies send and receive timeouts only to sockets with the overlapped attribute,
    // which WSASocketW sets only when asked.
    const SOCKET s = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return last_socket_error();
    return Socket(static_cast<Socket::Native>(s));
}

Result<void> set_timeout(const Socket& s, int option, std::uint32_t ms) {
    // Windows takes these timeouts as a DWORD of milliseconds, not as a timeval; 0 means no limit.
    const DWORD value = ms;
    if (::setsockopt(sock_of(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) != 0) {
        return last_socket_error();
    }
    return {};
}

Result<void> set_blocking(const Socket& s, bool blocking) {
    u_long non_blocking = blocking ? 0 : 1;
    if (::ioctlsocket(sock_of(s), FIONBIO, &non_blocking) != 0) return last_socket_error();
    return {};
}

std::string numeric_host(const sockaddr* address, int length) {
    wchar_t host[NI_MAXHOST] = {};
    if (::GetNameInfoW(address, length, host, NI_MAXHOST, nullptr, 0, NI_NUMERICHOST) != 0) return {};
    return windows::from_wide(host);
}

}  // namespace

// Gives host:port for IPv4 and [host]:port for IPv6, where the brackets keep the port apart from
// the address's own colons. Families other than AF_INET are read as IPv6.
std::string SocketAddress::to_string() const {
    const auto* sa = reinterpret_cast<const sockaddr*>(raw.data());
    const std::string host = numeric_host(sa, static_cast<int>(raw.size()));
    if (sa->sa_family == AF_INET) {
        return host + ":" + std::to_string(ntohs(reinterpret_cast<const sockaddr_in*>(raw.data())->sin_port));
    }
    return "[" + host + "]:" + std::to_string(ntohs(reinterpret_cast<const sockaddr_in6*>(raw.data())->sin6_port));
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // Our own handle would leak if it were overwritten unclosed; the source is left with
        // kInvalid and closes nothing.
        close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

Socket::~Socket() { close(); }

void Socket::close() {
    // The handle becomes kInvalid as it is passed on, so closing twice, or destroying after close,
    // does nothing.
    if (handle_ != kInvalid) ::closesocket(static_cast<SOCKET>(std::exchange(handle_, kInvalid)));
}

Result<std::size_t> Socket::receive(std::span<std::uint8_t> into) {
    // The length is an int, so a 3 GiB buffer is offered as 1 GiB and the caller reads again.
    const int want = static_cast<int>(std::min<std::size_t>(into.size(), 1u << 30));
    const int n = ::recv(sock_of(*this), reinterpret_cast<char*>(into.data()), want, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A connection shut down on our side reads as its end, as on other systems.
    if (::WSAGetLastError() == WSAESHUTDOWN) return 0;
    return last_socket_error();
}

// May send less than it was given, at most 1 GiB a call; the caller goes on from the returned
// count.
Result<std::size_t> Socket::send(std::span<const std::uint8_t> bytes) {
    const int want = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int n = ::send(sock_of(*this), reinterpret_cast<const char*>(bytes.data()), want, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    return last_socket_error();
}

Result<void> Socket::set_receive_timeout_ms(std::uint32_t ms) { return set_timeout(*this, SO_RCVTIMEO, ms); }
Result<void> Socket::set_send_timeout_ms(std::uint32_t ms) { return set_timeout(*this, SO_SNDTIMEO, ms); }

Result<void> Socket::set_no_delay(bool on) {
    const BOOL value = on ? TRUE : FALSE;
    if (::setsockopt(sock_of(*this), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof value) != 0) {
        return last_socket_error();
    }
    return {};
}

// The result is a second handle to the same connection: each handle is closed on its own, but
// shutdown_both on one ends traffic for both. The info is made for this process only.
Result<Socket> Socket::duplicate() const {
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(sock_of(*this), ::GetCurrentProcessId(), &info) != 0) return last_socket_error();
    const SOCKET copy = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy == INVALID_SOCKET) return last_socket_error();
    return Socket(static_cast<Native>(copy));
}

// The handle stays open and owned, so close is still needed; a later receive returns 0 through its
// WSAESHUTDOWN case.
void Socket::shutdown_both() {
    if (valid()) ::shutdown(sock_of(*this), SD_BOTH);
}

Result<std::vector<SocketAddress>> resolve(std::string_view host, std::uint16_t port) {
    if (auto ready = winsock_ready(); !ready) return std::unexpected(ready.error());
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    const std::wstring host_text = windows::to_wide(host);
    const std::wstring port_text = std::to_wstring(port);
    if (const int rc = ::GetAddrInfoW(host_text.c_str(), port_text.c_str(), &hints, &found); rc != 0) {
        return std::unexpected(os_error(rc));
    }
    std::vector<SocketAddress> addresses;
    for (ADDRINFOW* at = found; at != nullptr; at = at->ai_next) {
        // The bytes are copied because the list that holds them is freed before the return.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(at->ai_addr);
        addresses.push_back(SocketAddress{{bytes, bytes + at->ai_addrlen}});
    }
    ::FreeAddrInfoW(found);
    return addresses;
}

Result<Socket> connect_to(const SocketAddress& address) {
    const auto* sa = reinterpret_cast<const sockaddr*>(address.raw.data());
    auto socket = new_socket(sa->sa_family);
    if (!socket) return socket;
    if (::connect(sock_of(*socket), sa, static_cast<int>(address.raw.size())) != 0) return last_socket_error();
    return socket;
}

// Starts the connect in non-blocking mode, waits with select until the deadline, then asks the
// socket for the outcome. On success the socket is returned blocking again.
Result<Socket> connect_to(const SocketAddress& address, std::uint32_t timeout_ms) {
    const auto* sa = reinterpret_cast<const sockaddr*>(address.raw.data());
    auto socket = new_socket(sa->sa_family);
    if (!socket) return socket;
    if (auto r = set_blocking(*socket, false); !r) return std::unexpected(r.error());
    if (::connect(sock_of(*socket), sa, static_cast<int>(address.raw.size())) != 0) {
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return last_socket_error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Less than a whole millisecond counts as none, so a timeout of 0 fails unless the
            // connect finished at once.
            if (left.count() <= 0) return std::unexpected(os_error(WSAETIMEDOUT));
            fd_set writable;
            fd_set failed;
            // select overwrites the sets with its results, so they are filled anew in each round.
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(sock_of(*socket), &writable);
            // Windows reports a failed connect in this set, not in the writable one; without it a
            // refusal would look like a timeout.
            FD_SET(sock_of(*socket), &failed);
            // Seconds and microseconds: 2500 ms left gives 2 and 500000.
            timeval wait{static_cast<long>(left.count() / 1000), static_cast<long>((left.count() % 1000) * 1000)};
            const int ready = ::select(0, nullptr, &writable, &failed, &wait);
            if (ready < 0) return last_socket_error();
            if (ready > 0) break;
        }
        // Being ready only means the attempt is over; SO_ERROR is 0 for success or else the reason
        // it failed.
        int failure = 0;
        int size = sizeof failure;
        if (::getsockopt(sock_of(*socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size) != 0) {
            return last_socket_error();
        }
        if (failure != 0) return std::unexpected(os_error(failure));
    }
    if (auto r = set_blocking(*socket, true); !r) return std::unexpected(r.error());
    return socket;
}

Result<Socket> listen_loopback(std::uint16_t port, int backlog) {
    auto socket = new_socket(AF_INET);
    if (!socket) return socket;
    // Exclusive, so no other program can take over the port while we listen.
    const BOOL yes = TRUE;
    ::setsockopt(sock_of(*socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only programs on this machine can connect. With port 0 the system picks a free one, which
    // local_port then reports.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(sock_of(*socket), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return last_socket_error();
    if (::listen(sock_of(*socket), backlog) != 0) return last_socket_error();
    return socket;
}

Result<std::uint16_t> local_port(const Socket& socket) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    if (::getsockname(sock_of(socket), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return last_socket_error();
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
}

Result<Socket> accept_from(const Socket& listener) {
    for (;;) {
        const SOCKET s = ::accept(sock_of(listener), nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            // Accepted sockets take the listener's attributes; keep them from being inherited too.
            ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
            return Socket(static_cast<Socket::Native>(s));
        }
        // A reset here belongs to a client that gave up before it was accepted; the listener still
        // works, so the loop waits for the next.
        if (::WSAGetLastError() != WSAECONNRESET) return last_socket_error();
    }
}

Result<std::string> peer_host(const Socket& socket) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    if (::getpeername(sock_of(socket), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return last_socket_error();
    std::string host = numeric_host(reinterpret_cast<const sockaddr*>(&addr), len);
    if (host.empty()) return last_socket_error();
    return host;
}

}  // namespace quill::platform
