/*
 * Answers one-line commands on a Unix socket from a single background thread, and provides the
 * client call that sends them. start() prepares the listening socket and the constructor launches
 * the thread, which takes one connection at a time: check the peer, read a line, write a line.
 * Client and server share the same address and line helpers, so both keep to the same limits.
 * start() also acts as a client itself, to learn whether a live server already holds the path.
 */
#include "control_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "launcher_server.hpp"

namespace quill::server {
namespace {

constexpr std::uint32_t kTimeoutMs = 5000;
// Bounds commands and answers alike: 255 bytes and a line feed fit, while a 256th byte before the
// line feed makes read_line fail.
constexpr std::size_t kMaxLine = 256;

Result<sockaddr_un> address_of(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // Equality is refused too, because the terminating zero needs a byte: with Linux's 108-byte
    // sun_path the longest path is 107 bytes.
    if (text.size() >= sizeof address.sun_path) return fail(ErrorKind::InvalidInput, "the control socket's path is too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Reads errno, so call it directly after the system call that failed.
std::unexpected<Error> os_failure(const std::string& what) { return fail(ErrorKind::Os, what + ": " + std::strerror(errno)); }

Result<std::string> read_line(platform::Socket& socket) {
    std::string line;
    std::uint8_t byte = 0;
    while (line.size() < kMaxLine) {
        auto got = socket.receive(std::span(&byte, 1));
        if (!got) return std::unexpected(got.error());
        // End of stream also ends the line, so a peer that closes without sending yields an empty
        // string, not an error.
        if (*got == 0 || byte == '\n') return line;
        line += static_cast<char>(byte);
    }
    return fail(ErrorKind::InvalidData, "a control line longer than it can be");
}

void write_line(platform::Socket& socket, const std::string& line) {
    const std::string text = line + "\n";
    (void)send_all(socket, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::filesystem::path control_socket_path(const std::filesystem::path& state_dir) { return state_dir / "control.socket"; }

Result<std::unique_ptr<ControlSocket>> ControlSocket::start(const std::filesystem::path& path, Reload reload) {
    auto address = address_of(path);
    if (!address) return std::unexpected(address.error());
    platform::Socket listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) return os_failure("cannot make the control socket");
    // A socket left by a server that did not stop cleanly; a live one answers and is not replaced.
    if (send_control_command(path, "ping")) return fail(ErrorKind::InvalidInput, "another server answers on " + path.string());
    ::unlink(path.c_str());
    // bind creates the socket file and fails if the path exists, hence the unlink before it.
    if (::bind(static_cast<int>(listener.native()), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return os_failure("cannot bind " + path.string());
    }
    // Owner-only before it listens; the peer's user is checked at each connection as well.
    if (::chmod(path.c_str(), 0600) != 0) return os_failure("cannot make " + path.string() + " owner-only");
    if (::listen(static_cast<int>(listener.native()), 4) != 0) return os_failure("cannot listen on " + path.string());
    return std::make_unique<ControlSocket>(std::move(listener), path, std::move(reload));
}

ControlSocket::ControlSocket(platform::Socket listener, std::filesystem::path path, Reload reload)
    : listener_(std::move(listener)), path_(std::move(path)), reload_(std::move(reload)) {
    // Started last, when every member run() uses is initialised. The thread keeps `this`, so the
    // object must stay where it is.
    thread_ = std::thread([this] { run(); });
}

ControlSocket::~ControlSocket() {
    // Set before the shutdown wakes accept, so that run() sees it and returns. The join then waits
    // for a command still in progress, including a reload.
    stopping_ = true;
    listener_.shutdown_both();
    thread_.join();
    ::unlink(path_.c_str());
}

void ControlSocket::run() {
    while (!stopping_) {
        auto connection = platform::accept_from(listener_);
        if (!connection) {
            if (stopping_) return;
            continue;
        }
        // Only the server's own user, or root, may command it (the socket's mode says so too).
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(static_cast<int>(connection->native()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            (peer.uid != ::getuid() && peer.uid != 0)) {
            continue;
        }
        // One thread serves everybody, so a silent peer may hold up each read or write for five
        // seconds at most.
        if (!connection->set_receive_timeout_ms(kTimeoutMs) || !connection->set_send_timeout_ms(kTimeoutMs)) continue;
        auto command = read_line(*connection);
        if (!command) continue;
        if (*command == "reload") {
            // Runs on this thread: later connections wait until it returns. The client stops
            // reading at the first line feed, so the answer must contain none.
            write_line(*connection, reload_());
        } else if (*command == "ping") {
            write_line(*connection, "pong");
        } else {
            write_line(*connection, "failed: unknown command");
        }
    }
}

Result<std::string> send_control_command(const std::filesystem::path& path, const std::string& command) {
    auto address = address_of(path);
    if (!address) return std::unexpected(address.error());
    platform::Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return os_failure("cannot make a socket");
    if (::connect(static_cast<int>(socket.native()), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return os_failure("no server answers on " + path.string());
    }
    // A reload digests every build: it may take a while.
    if (!socket.set_receive_timeout_ms(600000) || !socket.set_send_timeout_ms(kTimeoutMs)) return os_failure("socket options");
    write_line(socket, command);
    // Success means only that the exchange ended without an error; a "failed: ..." answer is
    // returned as a value too, so callers must look at the text.
    return read_line(socket);
}

}  // namespace quill::server
