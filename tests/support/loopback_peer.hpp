#pragma once
// A scripted peer on loopback: accepts one connection, and for each step reads a fixed number of
// bytes (or until the client closes) and then sends the step's answer; closes after the last step
// or after a short read.

#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "platform/socket.hpp"

namespace quill::test {

class LoopbackPeer {
public:
    struct Step {
        std::size_t bytes_to_read;
        std::vector<std::uint8_t> answer;
    };
    explicit LoopbackPeer(std::vector<Step> steps);
    LoopbackPeer(std::size_t bytes_to_read, std::vector<std::uint8_t> answer)
        : LoopbackPeer(std::vector<Step>{{bytes_to_read, std::move(answer)}}) {}
    ~LoopbackPeer();

    std::uint16_t port() const { return port_; }
    // What the peer received; waits until it has finished.
    std::vector<std::uint8_t> received();

private:
    platform::Socket listener_;
    std::uint16_t port_ = 0;
    std::promise<std::vector<std::uint8_t>> received_promise_;
    std::future<std::vector<std::uint8_t>> received_;
    std::thread thread_;
};

// A loopback port on which nothing listens.
std::uint16_t closed_port();

}  // namespace quill::test
