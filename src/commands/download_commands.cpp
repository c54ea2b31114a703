/*
 * Starts a build's download and pauses one by id. The two commands meet in the pause registry:
 * client_update passes it to the download, and pause_download, running as another task, marks the
 * id there.
 */
#include <iostream>

#include "commands/bodies.hpp"
#include "commands/game_dir_check.hpp"
#include "packet/impl/download.hpp"

namespace quill::commands {

CommandReply client_update(const CommandContext& context, catalogue::Output output, config::Settings settings, SecretText token,
                           std::vector<catalogue::FileRequest> files) {
    if (auto checked = check_game_dir(settings); !checked) return std::unexpected(checked.error());
    // An id of "a1" gives "progress_a1". An id that makes an invalid name costs only the progress
    // events: emit refuses each one, and the download goes on.
    const std::string event = "progress_" + output.id;
    if (!is_valid_event_name(event)) std::cerr << ("No progress events: `" + event + "` is not an event name\n") << std::flush;
    // Holds references to this call's context and event name, so it must not be used after the
    // call returns.
    const packet::ProgressSink sink = [&context, &event](const Json& payload) { (void)emit(context.emit, event, payload); };
    // Past the folder check never a failure: the interface reads false as "not everything arrived".
    return Json(packet::client_update(stream::make_stream(), output, settings, token.value, files, packet::pause_registry(), sink,
                                      std::cerr));
}

CommandReply pause_download(const CommandContext&, std::string id) {
    packet::pause_registry().pause(id);
    return Json(nullptr);
}

}  // namespace quill::commands
