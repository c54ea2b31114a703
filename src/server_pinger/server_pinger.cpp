#include "server_pinger/server_pinger.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include "common/one_line.hpp"
#include "platform/sync.hpp"

namespace quill::server_pinger {
namespace {

// The error stream, shared by the threads of one call: one whole line at a time.
struct ErrorLines {
    std::ostream& out;
    platform::Mutex mutex;

    void write(const ServerAddress& server, std::string_view reason) noexcept {
        try {
            // The address comes from the catalogue.
            const std::string line =
                one_line("Server status of " + server.addr + ":" + std::to_string(server.port) + ": " + std::string(reason)) +
                "\n";
            const std::scoped_lock lock(mutex);
            out << line << std::flush;
        } catch (...) {  // nothing is left to tell it to
        }
    }
};

// Never throws: whatever fails for one server (the exchange, an allocation, a library error) is
// its zero status, and its reason a line on the error stream.
ServerStatus status_of(const ServerAddress& server, ServerStatusCache& cache, const MonotonicClock& clock,
                       const StatusConnect& connect, ErrorLines& errors) noexcept {
    if (!server.active) return {};
    try {
        if (auto cached = cache.fresh(server.addr, server.port, clock())) return *cached;
        const auto queried = query_server_status(server.addr, server.port, clock, connect);
        if (!queried) errors.write(server, queried.error().message);
        const ServerStatus status = queried.value_or(ServerStatus{});
        cache.store(server.addr, server.port, status, clock());
        return status;
    } catch (const std::exception& e) {
        errors.write(server, e.what());
        return {};
    } catch (...) {
        errors.write(server, "an unknown exception");
        return {};
    }
}

}  // namespace

std::vector<ServerStatus> ping_servers(std::span<const ServerAddress> servers, ServerStatusCache& cache,
                                       const MonotonicClock& clock, const StatusConnect& connect, std::ostream& errors) {
    std::vector<ServerStatus> statuses(servers.size());
    ErrorLines error_lines{errors, {}};
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < servers.size(); i = next++) statuses[i] = status_of(servers[i], cache, clock, connect, error_lines);
    };
    {
        // The calling thread takes part, so every server is answered even when no thread starts
        // (or the calls running beside this one hold every helper).
        const std::size_t wanted = std::min(servers.size(), kMaxConcurrentQueries) - (servers.empty() ? 0 : 1);
        const std::size_t granted = cache.take_helpers(wanted, kMaxConcurrentQueries);
        struct GiveBack {
            ServerStatusCache& cache;
            std::size_t count;
            ~GiveBack() { cache.give_back_helpers(count); }
        } give_back{cache, granted};
        std::vector<std::jthread> threads;
        threads.reserve(granted);
        for (std::size_t t = 0; t < granted; ++t) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the system has no thread to spare: fewer helpers
            }
        }
        work();
    }  // joins the helpers, then gives them back
    return statuses;
}

}  // namespace quill::server_pinger
