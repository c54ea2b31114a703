#pragma once
// The launcher server's transport: accepts connections, reads the PROXY protocol header from the
// configured balancers, and serves each connection's exchange (exchanges/) on a thread of its own
// with receive and send time-outs, so a client that stalls, sends garbage or vanishes costs only
// its own connection. The exchanges see only a reader and a writer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "builds/build_set.hpp"
#include "exchanges/handlers.hpp"
#include "platform/socket.hpp"
#include "storage/storage.hpp"

namespace quill::server {

struct ServerSetup {
    ExchangeSettings exchange;
    // The players, sign-ins and limits; required.
    std::shared_ptr<storage::Storage> storage;
    std::filesystem::path data_dir;
    // A numeric address; "0.0.0.0" or "::" for every interface.
    std::string listen_address = "127.0.0.1";
    std::chrono::milliseconds io_timeout{15000};
    // What a client sends for one request must arrive within this, and an answer must be taken at
    // 64 KiB per this at least (see SocketEnd).
    std::chrono::milliseconds exchange_deadline{60000};
    std::size_t max_connections = 64;
    // Peers that put a PROXY protocol v2 header before the client's bytes (the balancers), as
    // numeric addresses; the player's address is then the header's.
    std::vector<std::string> proxy_from{};
};

class LauncherServer {
public:
    static std::expected<std::unique_ptr<LauncherServer>, std::string> listen(ServerSetup setup, std::uint16_t port);

    // Only listen() can make the key, so only listen() constructs a server.
    class ConstructionKey {
        friend class LauncherServer;
        ConstructionKey() = default;
    };
    LauncherServer(ConstructionKey, ServerSetup setup, std::unique_ptr<BuildSet> builds, platform::Socket listener, std::uint16_t port);
    ~LauncherServer();

    std::uint16_t port() const { return port_; }
    BuildSet& builds() { return *builds_; }
    storage::Storage& storage() { return *setup_.storage; }
    // Accepts until stop() or drain(); returns then.
    void run();
    // Ends run() and every open connection.
    void stop();
    // Stops accepting, lets running exchanges finish for up to `grace`, then stop()s. How many
    // connections were still open when the grace ran out.
    std::size_t drain(std::chrono::milliseconds grace);
    // Whether it still accepts (false once stopping or draining).
    bool accepting() const { return !stopping_ && !draining_; }

private:
    struct Worker {
        platform::Socket socket;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> admitted{false};  // its handshake has arrived
        bool evicted = false;
    };

    void serve(Worker& worker);
    // At the connection cap: ends the oldest connection still waiting for its handshake, so that
    // idle connections cannot keep real clients out. False when every connection is working.
    bool evict_idle_locked();
    // Waits `interval`; false when the server stops first.
    bool pause(std::chrono::milliseconds interval);

    const ServerSetup setup_;
    const std::unique_ptr<BuildSet> builds_;
    platform::Socket listener_;
    std::uint16_t port_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> draining_{false};
    std::mutex stop_mutex_;
    std::condition_variable stopped_;
    std::mutex workers_mutex_;
    std::condition_variable worker_done_;
    std::list<Worker> workers_;
};

// Sends all of `bytes`, however many calls it takes; false when the peer stops taking them.
bool send_all(platform::Socket& socket, std::span<const std::uint8_t> bytes);

// A listening TCP socket on a numeric address (IPv4 or IPv6); port 0 picks a free one.
Result<platform::Socket> listen_on(const std::string& address, std::uint16_t port, int backlog = 256);

}  // namespace quill::server
