#pragma once
// The running server's local control channel: a Unix socket in the state folder, owner-only,
// answering only peers of the server's own user (or root). One command per connection, one line
// each way:
//   "reload" -> "reloaded N builds" | "failed: WHY"     (the builds read again and switched to)
// `launcher-server builds reload` is its client.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/error.hpp"
#include "platform/socket.hpp"

namespace quill::server {

std::filesystem::path control_socket_path(const std::filesystem::path& state_dir);

class ControlSocket {
public:
    using Reload = std::function<std::string()>;  // the answer line, without its line feed
    static Result<std::unique_ptr<ControlSocket>> start(const std::filesystem::path& path, Reload reload);
    ControlSocket(platform::Socket listener, std::filesystem::path path, Reload reload);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

private:
    void run();

    platform::Socket listener_;
    std::filesystem::path path_;
    Reload reload_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Sends one command to the running server and returns its answer line.
Result<std::string> send_control_command(const std::filesystem::path& path, const std::string& command);

}  // namespace quill::server
