/*
 * Plays a fixed script of reads and answers to one client from a thread of its own. The port is
 * listening before the constructor returns, so a client may connect straight away. The thread
 * passes the collected bytes through a promise, an empty vector if accepting failed, and
 * received() may be called only once because get() uses up the future.
 */
#include "loopback_peer.hpp"

#include <stdexcept>

#include "stream/codec.hpp"
#include "stream/connection.hpp"

namespace quill::test {

LoopbackPeer::LoopbackPeer(std::vector<Step> steps) {
    auto listener = platform::listen_loopback(0);
    if (!listener) throw std::runtime_error(listener.error().message);
    listener_ = std::move(*listener);
    port_ = platform::local_port(listener_).value();
    received_ = received_promise_.get_future();
    thread_ = std::thread([this, steps = std::move(steps)] {
        std::vector<std::uint8_t> got;
        auto accepted = platform::accept_from(listener_);
        if (accepted) {
            (void)accepted->set_receive_timeout_ms(5000);
            stream::SocketWriter writer(std::move(*accepted));
            for (const auto& step : steps) {
                std::vector<std::uint8_t> buffer(step.bytes_to_read);
                std::size_t filled = 0;
                while (filled < step.bytes_to_read) {
                    // One receive may bring only part of a step: 10 bytes can arrive as 4 and then
                    // 6.
                    auto n = writer.socket().receive(std::span(buffer).subspan(filled));
                    if (!n || *n == 0) break;
                    filled += *n;
                }
                got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(filled));
                (void)stream::write_all(writer, step.answer);
                if (filled < step.bytes_to_read) break;
            }
        }
        received_promise_.set_value(std::move(got));
    });
}

LoopbackPeer::~LoopbackPeer() {
    // Without this shutdown first, a thread still waiting for a client would keep the join
    // waiting.
    listener_.shutdown_both();
    thread_.join();
}

std::vector<std::uint8_t> LoopbackPeer::received() { return received_.get(); }

std::uint16_t closed_port() {
    // Bind a port, then let it go: nothing listens there for the moment.
    auto listener = platform::listen_loopback(0);
    return platform::local_port(listener.value()).value();
}

}  // namespace quill::test
