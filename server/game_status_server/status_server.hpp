#pragma once
// A stand-in game server for development and tests: answers the server-list status exchange on
// one or more loopback ports with configured player counts, description and delay, and can
// misbehave on purpose. One thread per listening port and one per connection, each with time-outs
// and bounded reads, so a client that stalls, sends garbage or vanishes costs only its own
// connection.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/socket.hpp"

namespace quill::server {

enum class Misbehaviour {
    None,
    NoPong,            // answers the status, never the ping
    WrongPongPayload,  // echoes a payload that differs from the ping's
    WrongPacketId,     // the pong carries packet id 2
    InvalidUtf8,       // the status text holds a byte that is not UTF-8
    EndlessVarInt,     // the answer's length never ends (every byte has bit 7 set)
    HugeLength,        // the status text announces 2^31 - 1 bytes
    Trickle,           // the status text announces kTrickleText bytes and comes a byte at a time
};

inline constexpr std::size_t kTrickleText = 100000;

// "none", "no-pong", "wrong-pong", "wrong-id", "invalid-utf8", "endless-varint", "huge-length",
// "trickle".
std::optional<Misbehaviour> misbehaviour_named(std::string_view name);

struct StatusServerSetup {
    std::int32_t online = 0;
    std::int32_t max_online = 20;
    std::string description = "Quillstone development server";
    std::chrono::milliseconds delay{0};  // before the status answer
    Misbehaviour misbehave = Misbehaviour::None;
    std::chrono::milliseconds trickle_interval{1500};  // between two bytes of a trickle
    std::chrono::milliseconds io_timeout{5000};
    std::size_t max_connections = 512;
};

class GameStatusServer {
public:
    // Listens on every port (0: a free one) and serves at once.
    static std::expected<std::unique_ptr<GameStatusServer>, std::string> start(StatusServerSetup setup,
                                                                              const std::vector<std::uint16_t>& ports);
    // Only start() can make the key, so only start() constructs a server.
    class ConstructionKey {
        friend class GameStatusServer;
        ConstructionKey() = default;
    };
    GameStatusServer(ConstructionKey, StatusServerSetup setup) : setup_(std::move(setup)) {}
    GameStatusServer(const GameStatusServer&) = delete;
    GameStatusServer& operator=(const GameStatusServer&) = delete;
    ~GameStatusServer();

    // The bound ports, in the order asked.
    const std::vector<std::uint16_t>& ports() const { return ports_; }
    // Connections accepted so far.
    std::size_t accepted() const { return accepted_; }
    // Blocks until stop().
    void wait();
    // Ends the listeners and every open connection.
    void stop();

private:
    struct Connection {
        platform::Socket socket;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void accept_loop(platform::Socket& listener);
    void serve(platform::Socket& socket);
    // Waits `interval`; false when the server stops first.
    bool pause(std::chrono::milliseconds interval);

    const StatusServerSetup setup_;
    std::vector<std::uint16_t> ports_;
    std::list<platform::Socket> listeners_;
    std::vector<std::thread> accept_threads_;
    std::atomic<std::size_t> accepted_{0};
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::list<Connection> connections_;
};

}  // namespace quill::server
