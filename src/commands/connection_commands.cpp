/*
 * Asks over a new stream whether the server is alive, keeping an error apart from the yes-or-no
 * answer.
 */
#include "commands/bodies.hpp"
#include "packet/impl/packet.hpp"

namespace quill::commands {

CommandReply server_is_alive(const CommandContext&) {
    auto alive = packet::server_is_alive(stream::make_stream());
    if (!alive) return std::unexpected(alive.error());
    return Json(*alive);
}

}  // namespace quill::commands
