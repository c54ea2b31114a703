// bench_ping PORT...: times `ping`'s work (ping_servers with the real connect, a fresh cache each
// run) for the first of the loopback ports alone and for all of them together, RUNS times
// (environment QUILL_BENCH_RUNS, default 5), and prints the median milliseconds of each as
// "one MS" and "all MS" lines. Every server must answer.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "server_pinger/server_pinger.hpp"

using namespace quill::server_pinger;

namespace {

double median_ms(const std::vector<ServerAddress>& servers, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        ServerStatusCache cache;
        const auto start = std::chrono::steady_clock::now();
        const auto statuses = ping_servers(servers, cache, [] { return std::chrono::steady_clock::now(); }, &connect_game_server);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (!std::ranges::all_of(statuses, [](const ServerStatus& s) { return s.active; })) {
            std::cerr << "bench_ping: a server did not answer\n";
            std::exit(1);
        }
        times.push_back(took.count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_ping PORT...\n";
        return 2;
    }
    const char* runs_text = std::getenv("QUILL_BENCH_RUNS");
    const int runs = std::max(1, runs_text ? std::atoi(runs_text) : 5);
    std::vector<ServerAddress> servers;
    for (int i = 1; i < argc; ++i) servers.push_back({"127.0.0.1", std::atoi(argv[i]), true});
    std::cout << "one " << median_ms({servers.front()}, runs) << "\nall " << median_ms(servers, runs) << std::endl;
    return 0;
}
