#pragma once
// A balancer stand-in for in-process tests: accepts on a free loopback port and relays each
// connection to the server, after a PROXY protocol v2 header that names `client` as the player's
// address (as HAProxy's `send-proxy-v2` does).

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/socket.hpp"

namespace quill::test {

class ProxyRelay {
public:
    explicit ProxyRelay(std::uint16_t server_port);
    ~ProxyRelay();
    ProxyRelay(const ProxyRelay&) = delete;
    ProxyRelay& operator=(const ProxyRelay&) = delete;

    std::uint16_t port() const { return port_; }
    // The IPv4 address the next connections claim to come from.
    void set_client(const std::string& ipv4);

private:
    void run();

    std::uint16_t server_port_;
    platform::Socket listener_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::string client_ = "192.0.2.1";
    std::atomic<bool> stopping_{false};
    std::list<std::thread> relays_;
    std::thread thread_;
};

}  // namespace quill::test
