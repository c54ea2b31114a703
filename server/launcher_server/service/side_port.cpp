/*
 * Answers small HTTP/1.1 requests from a fixed list of routes on a thread of its own. start()
 * binds the listener and builds the object, whose thread accepts one connection after another and
 * hands each to answer(). That reads up to the blank line, matches the path and sends what the
 * route's function returns. The route functions run on this thread, so whatever they touch must
 * bear use from it. Destroying the object ends the loop and waits for the thread.
 */
#include "side_port.hpp"

#include <algorithm>
#include <string_view>

#include "launcher_server.hpp"

namespace quill::server {
namespace {

constexpr std::size_t kMaxRequest = 4096;
constexpr std::uint32_t kRequestTimeoutMs = 2000;

std::string_view reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        default: return "Service Unavailable";
    }
}

void send_answer(platform::Socket& connection, const HttpAnswer& answer) {
    const std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(reason(answer.status)) +
                             "\r\nContent-Type: " + answer.content_type + "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + answer.body;
    (void)send_all(connection, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

Result<std::unique_ptr<SidePort>> SidePort::start(const std::string& address, std::uint16_t port, std::vector<HttpRoute> routes) {
    auto listener = listen_on(address, port, 16);
    if (!listener) return fail("cannot listen on " + address + ":" + std::to_string(port) + ": ", listener.error());
    // Asks the socket for its real port, so that after a request for port 0 port() gives the
    // number the system picked.
    auto bound = platform::local_port(*listener);
    if (!bound) return std::unexpected(bound.error());
    return std::make_unique<SidePort>(std::move(*listener), *bound, std::move(routes));
}

SidePort::SidePort(platform::Socket listener, std::uint16_t port, std::vector<HttpRoute> routes)
    : listener_(std::move(listener)), port_(port), routes_(std::move(routes)) {
    // Started in the body, once every member is initialised, because run() uses them at once.
    thread_ = std::thread([this] { run(); });
}

SidePort::~SidePort() {
    // Set before the shutdown, so that when accept fails because of it, run() finds the flag and
    // returns instead of trying again.
    stopping_ = true;
    listener_.shutdown_both();
    thread_.join();
}

// One request at a time: a probe is small and answered at once, and a client that stalls is cut
// off after kRequestTimeoutMs.
void SidePort::run() {
    while (!stopping_) {
        auto connection = platform::accept_from(listener_);
        if (!connection) {
            if (stopping_) return;
            continue;
        }
        if (!connection->set_receive_timeout_ms(kRequestTimeoutMs) || !connection->set_send_timeout_ms(kRequestTimeoutMs)) continue;
        answer(*connection);
    }
}

void SidePort::answer(platform::Socket& connection) const {
    std::string request;
    std::uint8_t block[512];
    while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos) {
        // Checked before each read, so the text can pass the cap by less than one block: at 4,095
        // bytes another 512 may still come in.
        if (request.size() >= kMaxRequest) return send_answer(connection, {400, "request too long\n"});
        auto got = connection.receive(block);
        if (!got || *got == 0) return;
        request.append(reinterpret_cast<const char*>(block), *got);
    }
    const auto line_end = request.find_first_of("\r\n");
    const std::string_view line = std::string_view(request).substr(0, line_end);
    const auto first_space = line.find(' ');
    // With no space at all, first_space + 1 wraps to 0 and this search finds nothing either; the
    // test below covers both.
    const auto second_space = line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos) {
        return send_answer(connection, {400, "bad request\n"});
    }
    const auto method = line.substr(0, first_space);
    auto target = line.substr(first_space + 1, second_space - first_space - 1);
    // "/a?b=1" becomes "/a"; without a '?', find gives npos and substr keeps the whole target.
    target = target.substr(0, target.find('?'));
    const auto route = std::ranges::find(routes_, target, &HttpRoute::path);
    if (route == routes_.end()) return send_answer(connection, {404, "not found\n"});
    if (method != "GET" && method != "HEAD") return send_answer(connection, {405, "GET only\n"});
    auto answer = route->answer();
    if (method == "HEAD") answer.body.clear();
    send_answer(connection, answer);
}

}  // namespace quill::server
