#include "loopback_peer.hpp"

#include <stdexcept>

#include "stream/codec.hpp"
#include "stream/connection.hpp"

namespace quill::test {

LoopbackPeer::LoopbackPeer(std::size_t bytes_to_read, std::vector<std::uint8_t> answer) {
    auto listener = platform::listen_loopback(0);
    if (!listener) throw std::runtime_error(listener.error().message);
    listener_ = std::move(*listener);
    port_ = platform::local_port(listener_).value();
    received_ = received_promise_.get_future();
    thread_ = std::thread([this, bytes_to_read, answer = std::move(answer)] {
        std::vector<std::uint8_t> got;
        auto accepted = platform::accept_from(listener_);
        if (accepted) {
            (void)accepted->set_receive_timeout_ms(5000);
            std::vector<std::uint8_t> buffer(bytes_to_read);
            std::size_t filled = 0;
            while (filled < bytes_to_read) {
                auto n = accepted->receive(std::span(buffer).subspan(filled));
                if (!n || *n == 0) break;
                filled += *n;
            }
            got.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(filled));
            stream::SocketWriter writer(std::move(*accepted));
            (void)stream::write_all(writer, answer);
        }
        received_promise_.set_value(std::move(got));
    });
}

LoopbackPeer::~LoopbackPeer() {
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
