/*
 * Accepts clients on one thread and gives each a relay thread, which connects to the server, sends
 * the header and copies bytes both ways with the help of a second thread. The mutex guards
 * client_, which is copied per accepted connection, so set_client() leaves earlier ones unchanged.
 * Only the accepting thread adds to relays_, so the destructor joins it before walking the list.
 */
#include "proxy_relay.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace quill::test {
namespace {

std::vector<std::uint8_t> proxy_header(const std::string& client) {
    // The closing 12 counts the bytes added below: two 4-byte addresses and two 2-byte ports.
    std::vector<std::uint8_t> header{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A, 0x21, 0x11, 0x00, 12};
    std::array<std::uint8_t, 4> source{};
    ::inet_pton(AF_INET, client.c_str(), source.data());
    header.insert(header.end(), source.begin(), source.end());
    header.insert(header.end(), {127, 0, 0, 1, 0x9C, 0x40, 0xBA, 0xA9});  // destination; ports 40000, 47785
    return header;
}

bool send_all(platform::Socket& socket, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        auto sent = socket.send(bytes);
        if (!sent || *sent == 0) return false;
        bytes = bytes.subspan(*sent);
    }
    return true;
}

// Copies one direction until it ends, then ends the other side's sending.
void pump(platform::Socket& from, platform::Socket& to) {
    std::array<std::uint8_t, 16384> block{};
    for (;;) {
        auto got = from.receive(block);
        if (!got || *got == 0 || !send_all(to, std::span(block).first(*got))) break;
    }
    // Shutting down both sockets also ends the opposite pump's receive, so both threads of a
    // connection finish.
    to.shutdown_both();
    from.shutdown_both();
}

}  // namespace

ProxyRelay::ProxyRelay(std::uint16_t server_port) : server_port_(server_port) {
    auto listener = platform::listen_loopback(0);
    if (!listener) throw std::runtime_error(listener.error().message);
    listener_ = std::move(*listener);
    port_ = platform::local_port(listener_).value();
    thread_ = std::thread([this] { run(); });
}

ProxyRelay::~ProxyRelay() {
    // Set before the shutdown, so that the accept it interrupts finds the flag and the loop ends
    // instead of retrying.
    stopping_ = true;
    listener_.shutdown_both();
    thread_.join();
    for (auto& relay : relays_) relay.join();
}

void ProxyRelay::set_client(const std::string& ipv4) {
    std::lock_guard lock(mutex_);
    client_ = ipv4;
}

void ProxyRelay::run() {
    while (!stopping_) {
        auto client = platform::accept_from(listener_);
        if (!client) continue;
        std::string claimed;
        {
            std::lock_guard lock(mutex_);
            claimed = client_;
        }
        relays_.emplace_back([this, claimed, socket = std::move(*client)]() mutable {
            auto addresses = platform::resolve("127.0.0.1", server_port_);
            if (!addresses) return;
            auto server = platform::connect_to(addresses->front());
            if (!server || !send_all(*server, proxy_header(claimed))) return;
            // This thread borrows socket and server by reference; the join below keeps them alive
            // until it is done.
            std::thread back([&] { pump(*server, socket); });
            pump(socket, *server);
            back.join();
        });
    }
}

}  // namespace quill::test
