/*
 * Passes the servers to ping_servers with the status cache, the function that connects, and a
 * steady clock, which changes to the system time cannot move, then answers with the statuses as
 * JSON.
 */
#include <chrono>

#include "commands/bodies.hpp"
#include "server_pinger/server_pinger.hpp"

namespace quill::commands {

CommandReply ping(const CommandContext&, std::vector<server_pinger::ServerAddress> servers) {
    const auto statuses = server_pinger::ping_servers(servers, server_pinger::server_status_cache(),
                                                      [] { return std::chrono::steady_clock::now(); },
                                                      &server_pinger::connect_game_server);
    return server_pinger::to_json(statuses);
}

}  // namespace quill::commands
