#pragma once
// The reference launcher server: accepts connections on loopback, checks the handshake and serves
// the request kinds it knows. One thread per connection, each with receive and send time-outs, so
// a client that stalls, sends garbage or vanishes costs only its own connection.

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/socket.hpp"
#include "server_key.hpp"
#include "server_state.hpp"
#include "sign_in_limit.hpp"

namespace quill::server {

// How the server misbehaves on purpose, for tests (`--misbehave`).
enum class Fault {
    None,
    // Download, once per connection, right after the first chunk of the first file with contents:
    Stall,          // sends nothing more and waits for the client to close
    CloseMidFile,   // closes the connection
    NegativeChunk,  // announces a chunk of -1 bytes
    HugeChunk,      // announces a fixed-length chunk of 1 GiB and sends none of it
    // Download:
    SkipFile,     // the first name of each download that would be served is skipped (first boolean false)
    OverrunFile,  // every file with contents is followed by kOverrunBytes more than it holds
    // Catalogue:
    CatalogueBomb,  // one item: the first build's document with kBombMembers more distinct members
    EndlessItems,   // announces 2^31 - 1 items and sends copies of the builds until the client closes
    // Every request kind:
    Trickle,  // every byte after the handshake's goes out alone, `trickle_interval` after the one before
};

inline constexpr std::size_t kOverrunBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kBombMembers = 200000;

// "stall", "close-mid-file", "negative-chunk", "huge-chunk", "skip-file", "overrun-file",
// "catalogue-bomb", "endless-items", "trickle"; nothing for another name.
std::optional<Fault> fault_named(std::string_view name);

struct Behaviour {
    std::size_t chunk_size = 64 * 1024;
    Fault fault = Fault::None;
    std::chrono::milliseconds trickle_interval{1000};
};

struct ServerSetup {
    ServerKey key;
    std::int32_t magic_value = 0;
    std::uint16_t handshake_mask = 0;
    std::filesystem::path data_dir;
    // The launcher executable offered to launchers whose digest differs from it; none: no update.
    std::optional<std::vector<std::uint8_t>> launcher_image{};
    std::chrono::milliseconds io_timeout{15000};
    // What a client sends for one request must arrive within this, and an answer must be taken at
    // 64 KiB per this at least (see SocketEnd).
    std::chrono::milliseconds exchange_deadline{60000};
    std::size_t max_connections = 64;
    // Where refresh tokens survive a restart; none: they live in memory only.
    std::optional<std::filesystem::path> state_dir{};
    SignInLimit sign_in_limit{};
    std::chrono::seconds refresh_lifetime{std::chrono::days(30)};
    Behaviour behaviour{};
};

class LauncherServer {
public:
    static std::expected<std::unique_ptr<LauncherServer>, std::string> listen(ServerSetup setup, std::uint16_t port);

    // Only listen() can make the key, so only listen() constructs a server.
    class ConstructionKey {
        friend class LauncherServer;
        ConstructionKey() = default;
    };
    LauncherServer(ConstructionKey, ServerSetup setup, std::unique_ptr<ServerState> state, platform::Socket listener,
                   std::uint16_t port);
    ~LauncherServer();

    std::uint16_t port() const { return port_; }
    // Accepts until stop(); returns then.
    void run();
    // Ends run() and every open connection.
    void stop();

private:
    struct Worker {
        platform::Socket socket;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> admitted{false};  // its handshake has arrived
        bool evicted = false;
    };

    // At the connection cap: ends the oldest connection still waiting for its handshake, so that
    // idle connections cannot keep real clients out. False when every connection is working.
    bool evict_idle_locked();
    // Waits `interval`; false when the server stops first.
    bool pause(std::chrono::milliseconds interval);

    const ServerSetup setup_;
    const std::unique_ptr<ServerState> state_;
    platform::Socket listener_;
    std::uint16_t port_;
    std::atomic<bool> stopping_{false};
    std::mutex stop_mutex_;
    std::condition_variable stopped_;
    std::mutex workers_mutex_;
    std::list<Worker> workers_;
};

}  // namespace quill::server
