#pragma once
// The HTTP side port: a few plain GET routes for machines (a balancer's liveness probe; metrics
// later), on loopback unless configured otherwise. Each request is one small read with a short
// deadline and one answer, then the connection closes; anything else gets 404 or 400.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/error.hpp"
#include "platform/socket.hpp"

namespace quill::server {

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string content_type = "text/plain; charset=utf-8";
};

struct HttpRoute {
    std::string path;  // exact, without the query
    std::function<HttpAnswer()> answer;
};

class SidePort {
public:
    static Result<std::unique_ptr<SidePort>> start(const std::string& address, std::uint16_t port, std::vector<HttpRoute> routes);
    SidePort(platform::Socket listener, std::uint16_t port, std::vector<HttpRoute> routes);
    ~SidePort();
    SidePort(const SidePort&) = delete;
    SidePort& operator=(const SidePort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    void run();
    void answer(platform::Socket& connection) const;

    platform::Socket listener_;
    std::uint16_t port_;
    const std::vector<HttpRoute> routes_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace quill::server
