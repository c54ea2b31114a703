// game-status-server [--port N]... [--ports FIRST-LAST] [--online N] [--max N] [--description TEXT]
//                    [--delay-ms N] [--misbehave MODE] [--trickle-ms N]
//
// A stand-in game server for development, tests and benchmarks: answers the server-list status
// exchange on loopback with the given players online, player limit and description, after the
// given delay. Ports may be given one by one and as ranges, together; port 0 picks a free one.
// Without any port it serves the development data's game servers, 47821-47825. MODE makes it
// misbehave on purpose: none (default), no-pong, wrong-pong, wrong-id, invalid-utf8,
// endless-varint, huge-length, trickle (a status text announced as 100,000 bytes, sent a byte
// every --trickle-ms, 1500 by default). Once listening it prints "listening on 127.0.0.1:PORT" on stdout,
// one line per port, in the order given.

#include <csignal>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "option_number.hpp"
#include "status_server.hpp"

using namespace quill;
using server::parse_number;

namespace {

int usage(const std::string& problem) {
    std::cerr << "game-status-server: " << problem
              << "\nusage: game-status-server [--port N]... [--ports FIRST-LAST] [--online N] [--max N] [--description TEXT]"
                 "\n                          [--delay-ms N] [--misbehave none|no-pong|wrong-pong|wrong-id|invalid-utf8|"
                 "endless-varint|huge-length|trickle] [--trickle-ms N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    server::StatusServerSetup setup;
    std::vector<std::uint16_t> ports;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return usage("missing value for " + std::string(option));
        const std::string value = argv[++i];
        if (option == "--port") {
            const auto port = parse_number(value, 0, 65535);
            if (!port) return usage("not a port: " + value);
            ports.push_back(static_cast<std::uint16_t>(*port));
        } else if (option == "--ports") {
            const auto dash = value.find('-');
            const auto first = parse_number(value.substr(0, dash), 1, 65535);
            const auto last = dash == std::string::npos ? std::nullopt : parse_number(value.substr(dash + 1), 1, 65535);
            if (!first || !last || *last < *first || *last - *first >= 1000) {
                return usage("--ports takes FIRST-LAST, at most 1000 ports, not " + value);
            }
            for (long port = *first; port <= *last; ++port) ports.push_back(static_cast<std::uint16_t>(port));
        } else if (option == "--online" || option == "--max") {
            const auto number = parse_number(value, INT32_MIN, INT32_MAX);
            if (!number) return usage(std::string(option) + " takes a 32-bit number, not " + value);
            (option == "--online" ? setup.online : setup.max_online) = static_cast<std::int32_t>(*number);
        } else if (option == "--description") {
            setup.description = value;
        } else if (option == "--delay-ms") {
            const auto number = parse_number(value, 0, 600000);
            if (!number) return usage("--delay-ms takes milliseconds from 0 to 600000, not " + value);
            setup.delay = std::chrono::milliseconds(*number);
        } else if (option == "--trickle-ms") {
            const auto number = parse_number(value, 1, 600000);
            if (!number) return usage("--trickle-ms takes milliseconds from 1 to 600000, not " + value);
            setup.trickle_interval = std::chrono::milliseconds(*number);
        } else if (option == "--misbehave") {
            const auto mode = server::misbehaviour_named(value);
            if (!mode) return usage("unknown misbehaviour " + value);
            setup.misbehave = *mode;
        } else {
            return usage("unknown option " + std::string(option));
        }
    }
    if (ports.empty()) ports = {47821, 47822, 47823, 47824, 47825};

    std::signal(SIGPIPE, SIG_IGN);
    auto server = server::GameStatusServer::start(setup, ports);
    if (!server) {
        std::cerr << "game-status-server: " << server.error() << '\n';
        return 1;
    }
    for (const std::uint16_t port : (*server)->ports()) std::cout << "listening on 127.0.0.1:" << port << '\n';
    std::cout << std::flush;
    (*server)->wait();
    return 0;
}
