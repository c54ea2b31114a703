#pragma once
// The local hand-off channel on which a started program takes its launch payload: a Unix domain
// stream socket at a path here, a named pipe on Windows. The launcher is the client; the server
// end serves the starter stand-in and tests.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "platform/child_process.hpp"

namespace quill::platform {

// The longest the launcher waits on the channel for each step (connecting, and writing the payload
// until the peer has read it): a program squatting the channel cannot hold a launch.
inline constexpr std::chrono::milliseconds kHandoffTimeout{5000};

// One connected end of the channel, closed when it goes.
class HandoffConnection {
public:
    using Native = std::intptr_t;
    static constexpr Native kInvalid = -1;

    HandoffConnection() = default;
    explicit HandoffConnection(Native handle) : handle_(handle) {}
    HandoffConnection(HandoffConnection&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
    HandoffConnection& operator=(HandoffConnection&& other) noexcept;
    HandoffConnection(const HandoffConnection&) = delete;
    HandoffConnection& operator=(const HandoffConnection&) = delete;
    ~HandoffConnection();

    bool valid() const { return handle_ != kInvalid; }
    Native native() const { return handle_; }
    // The process on the other end (the one that serves the channel, seen from the client). Here
    // a peer that runs as another user fails.
    Result<ProcessId> peer_process() const;
    // Writes every byte, waiting at most kHandoffTimeout for the peer to take them.
    Result<void> write_all(std::span<const std::uint8_t> bytes);
    // One read; 0 once the other end has closed.
    Result<std::size_t> read(std::span<std::uint8_t> into);
    // Closes now, reporting what the close reports.
    Result<void> close();

private:
    Native handle_ = kInvalid;
};

// Connects to a channel someone already serves at `path`; fails at once when nobody does. When
// the channel exists but is busy, waits for it, at most kHandoffTimeout.
Result<HandoffConnection> open_handoff_channel(std::string_view path);

// The serving end. Here a socket file left at the path by an earlier run is replaced (only when it
// is a socket); the file is removed when the listener goes.
class HandoffListener {
public:
    HandoffListener(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    HandoffListener(HandoffListener&& other) noexcept;
    HandoffListener& operator=(HandoffListener&&) = delete;
    HandoffListener(const HandoffListener&) = delete;
    HandoffListener& operator=(const HandoffListener&) = delete;
    ~HandoffListener();

    // Waits at most `timeout` for one client.
    Result<HandoffConnection> accept(std::chrono::milliseconds timeout);

private:
    std::intptr_t handle_ = -1;
    std::string path_;
};

Result<HandoffListener> serve_handoff_channel(std::string_view path);

}  // namespace quill::platform
