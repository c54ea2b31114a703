#pragma once
// TCP sockets with the system resolver: the only place that knows the socket API of a system.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"

namespace quill::platform {

// One resolved address (IPv4 or IPv6 with port), kept in the system's own form.
struct SocketAddress {
    std::vector<std::uint8_t> raw;  // the sockaddr bytes
    std::string to_string() const;
};

// A socket handle, closed when the object goes.
class Socket {
public:
    using Native = std::intptr_t;
    static constexpr Native kInvalid = -1;

    Socket() = default;
    explicit Socket(Native handle) : handle_(handle) {}
    Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    bool valid() const { return handle_ != kInvalid; }
    Native native() const { return handle_; }
    void close();

    // One receive call; 0 means the peer closed (or shut the connection down).
    Result<std::size_t> receive(std::span<std::uint8_t> into);
    // One send call; never raises a broken-pipe signal.
    Result<std::size_t> send(std::span<const std::uint8_t> bytes);

    Result<void> set_receive_timeout_ms(std::uint32_t ms);
    Result<void> set_send_timeout_ms(std::uint32_t ms);
    Result<void> set_no_delay(bool on);
    // A second handle on the same socket.
    Result<Socket> duplicate() const;
    // Ends both directions, which wakes a thread blocked in receive on this socket.
    void shutdown_both();

private:
    Native handle_ = kInvalid;
};

// Resolves "host:port" with the system resolver, addresses in the resolver's order.
Result<std::vector<SocketAddress>> resolve(std::string_view host, std::uint16_t port);

// A plain blocking connect to one address.
Result<Socket> connect_to(const SocketAddress& address);
// A connect to one address that gives up after `timeout_ms`; the socket comes back blocking.
Result<Socket> connect_to(const SocketAddress& address, std::uint32_t timeout_ms);

// A listening socket on the loopback interface (port 0: any free port).
Result<Socket> listen_loopback(std::uint16_t port, int backlog = 64);
// The local port a socket is bound to.
Result<std::uint16_t> local_port(const Socket& socket);
// Waits for one connection.
Result<Socket> accept_from(const Socket& listener);
// The numeric address of a connected socket's peer, without the port ("127.0.0.1", "::1").
Result<std::string> peer_host(const Socket& socket);

}  // namespace quill::platform
