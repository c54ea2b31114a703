#pragma once
// A server on loopback that keeps a call alive without moving it on: accepts one connection, sends
// `opening`, then `drop` every `interval` until the client goes (a send fails) or `give_up` has
// passed, and closes. What the client sends is left unread.

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/socket.hpp"
#include "scripted_server.hpp"

namespace quill::test {

class DrippingServer {
public:
    DrippingServer(std::vector<std::uint8_t> opening, std::vector<std::uint8_t> drop,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(100),
                   std::chrono::seconds give_up = std::chrono::seconds(20)) {
        auto listener = platform::listen_loopback(0);
        if (!listener) throw std::runtime_error(listener.error().message);
        listener_ = std::move(*listener);
        port_ = platform::local_port(listener_).value();
        thread_ = std::thread([this, opening = std::move(opening), drop = std::move(drop), interval, give_up] {
            auto accepted = platform::accept_from(listener_);
            if (!accepted) return;
            const auto until = std::chrono::steady_clock::now() + give_up;
            if (!ScriptedServer::write_all(*accepted, opening)) return;
            while (std::chrono::steady_clock::now() < until && ScriptedServer::write_all(*accepted, drop)) {
                std::this_thread::sleep_for(interval);  // the drip's pace, not a wait for the test
            }
        });
    }
    ~DrippingServer() {
        listener_.shutdown_both();
        thread_.join();
    }
    DrippingServer(const DrippingServer&) = delete;
    DrippingServer& operator=(const DrippingServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    platform::Socket listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace quill::test
