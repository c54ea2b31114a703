#pragma once
// A scripted server on loopback for exchanges where the answer must wait for something the test
// does (a pause, a first event) or on what the client has sent: accepts one connection, sends each
// piece once its gate (if any) has opened and the client has sent enough, then either closes at
// once or keeps reading until the client closes. Everything the
// client sent is kept.

#include <chrono>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/socket.hpp"

namespace quill::test {

class ScriptedServer {
public:
    struct Piece {
        std::vector<std::uint8_t> bytes;
        std::shared_future<void> gate{};  // sent once this is ready (at most 10 s later regardless)
        std::size_t after_bytes = 0;      // and once the client has sent this many bytes in all
    };
    enum class End { ReadUntilClientCloses, CloseAtOnce };

    explicit ScriptedServer(std::vector<Piece> pieces, End end = End::ReadUntilClientCloses) {
        auto listener = platform::listen_loopback(0);
        if (!listener) throw std::runtime_error(listener.error().message);
        listener_ = std::move(*listener);
        port_ = platform::local_port(listener_).value();
        received_ = received_promise_.get_future();
        thread_ = std::thread([this, pieces = std::move(pieces), end] {
            std::vector<std::uint8_t> got;
            if (auto accepted = platform::accept_from(listener_)) {
                (void)accepted->set_receive_timeout_ms(10000);
                std::vector<std::uint8_t> buffer(64 * 1024);
                const auto receive = [&] {
                    auto n = accepted->receive(buffer);
                    if (!n || *n == 0) return false;
                    got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
                    return true;
                };
                bool open = true;
                for (const auto& piece : pieces) {
                    while (open && got.size() < piece.after_bytes) open = receive();
                    if (piece.gate.valid()) piece.gate.wait_for(std::chrono::seconds(10));
                    if (!write_all(*accepted, piece.bytes)) break;
                }
                // Closing with unread bytes would reset the connection, so a close comes only
                // after everything the script waited for was read.
                while (open && end == End::ReadUntilClientCloses) open = receive();
            }
            received_promise_.set_value(std::move(got));
        });
    }
    ~ScriptedServer() {
        listener_.shutdown_both();
        thread_.join();
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // What the client sent; waits until the server is done.
    std::vector<std::uint8_t> received() { return received_.get(); }

    // Sends all of `bytes`; false once the client has gone.
    static bool write_all(platform::Socket& socket, std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            auto n = socket.send(bytes);
            if (!n || *n == 0) return false;
            bytes = bytes.subspan(*n);
        }
        return true;
    }

private:
    platform::Socket listener_;
    std::uint16_t port_ = 0;
    std::promise<std::vector<std::uint8_t>> received_promise_;
    std::future<std::vector<std::uint8_t>> received_;
    std::thread thread_;
};

}  // namespace quill::test
