// e2e-bridge [--until-stdin-closes]
//
// Test-only: serves the embedded interface and the real command layer to a browser over loopback
// HTTP, so the end-to-end tests drive the page against the same commands the launcher runs, with
// nothing faked in between. Never part of the launcher itself.
//
// Listens on 127.0.0.1 on a free port and prints one line:
//   e2e-bridge listening on 127.0.0.1:PORT token TOKEN
// The paths it answers are described in bridge/routes.hpp. It runs until it is killed, or, with
// --until-stdin-closes, until its standard input closes (the test runner that started it went away).

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/http.hpp"
#include "bridge/routes.hpp"
#include "crypto/random.hpp"
#include "platform/socket.hpp"

using namespace quill;

namespace {

// Enough for a browser's few parallel connections plus held event polls; more are turned away.
constexpr int kMaxConnections = 64;
constexpr std::uint32_t kSocketTimeoutMs = 30000;

Result<std::string> make_token() {
    auto bytes = crypto::random_bytes(32);
    if (!bytes) return std::unexpected(bytes.error());
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string token;
    for (const std::uint8_t byte : *bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 0x0f];
    }
    return token;
}

void serve_connection(e2e::BridgeState& state, platform::Socket socket) {
    (void)socket.set_receive_timeout_ms(kSocketTimeoutMs);
    (void)socket.set_send_timeout_ms(kSocketTimeoutMs);
    auto request = e2e::read_request(socket);
    if (!request) {
        // Status 0: the connection itself failed, nobody to answer.
        if (request.error().status != 0) {
            (void)e2e::write_response(socket, e2e::json_response(request.error().status, Json{{"error", request.error().text}}.dump()));
        }
        return;
    }
    const e2e::HttpResponse response = e2e::answer(state, *request);
    (void)e2e::write_response(socket, response, request->method != "HEAD");
}

// Ends the process when the parent's end of standard input closes. Tasks may be blocked in
// network waits, so nothing is joined: the process just goes.
void exit_when_stdin_closes() {
    std::thread([] {
        while (std::cin.get() != std::char_traits<char>::eof()) {
        }
        std::_Exit(0);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--until-stdin-closes") {
            exit_when_stdin_closes();
        } else {
            std::cerr << "usage: e2e-bridge [--until-stdin-closes]\n";
            return 2;
        }
    }
    auto token = make_token();
    if (!token) {
        std::cerr << "e2e-bridge: no token: " << token.error().message << '\n';
        return 1;
    }
    auto listener = platform::listen_loopback(0);
    if (!listener) {
        std::cerr << "e2e-bridge: cannot listen on loopback: " << listener.error().message << '\n';
        return 1;
    }
    auto port = platform::local_port(*listener);
    if (!port) {
        std::cerr << "e2e-bridge: no local port: " << port.error().message << '\n';
        return 1;
    }

    // Connection threads are detached, so what they share lives as long as the process; it ends
    // only by a signal or _Exit, never by running destructors under running tasks.
    static e2e::BridgeState state(*token, shell::embedded_entries());
    static std::atomic<int> active{0};
    std::cout << "e2e-bridge listening on 127.0.0.1:" << *port << " token " << *token << std::endl;

    for (;;) {
        auto connection = platform::accept_from(*listener);
        if (!connection) {
            std::cerr << "e2e-bridge: accept failed: " << connection.error().message << '\n';
            std::_Exit(1);
        }
        if (active.fetch_add(1) >= kMaxConnections) {
            active.fetch_sub(1);
            (void)e2e::write_response(*connection, e2e::json_response(503, R"({"error":"too many connections"})"));
            continue;
        }
        std::thread([socket = std::move(*connection)]() mutable {
            serve_connection(state, std::move(socket));
            active.fetch_sub(1);
        }).detach();
    }
}
