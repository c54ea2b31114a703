/*
 * Starts a game from the settings, build and profile it is handed. It checks the folder and
 * reveals the launch texts first, so a failure in either ends the call before anything is
 * launched. The session, sleep and event functions go to startup::start_game as replaceable
 * dependencies.
 */
#include <iostream>
#include <thread>

#include "commands/bodies.hpp"
#include "commands/game_dir_check.hpp"
#include "packet/impl/launcher.hpp"
#include "startup/launch_texts.hpp"
#include "startup/start_game.hpp"

namespace quill::commands {

CommandReply start_game(const CommandContext& context, catalogue::Output output, config::Settings settings,
                        PlayerProfileArg profile, std::string selectedServerAndPort) {
    if (auto checked = check_game_dir(settings); !checked) return std::unexpected(checked.error());
    auto texts = startup::reveal_launch_texts();
    if (!texts) return std::unexpected(texts.error());
    // Built before `output` is moved into the request below. An id of "a1" gives "debug_a1"; an
    // invalid name only silences the events.
    const std::string event = "debug_" + output.id;
    if (!is_valid_event_name(event)) std::cerr << ("No game events: `" + event + "` is not an event name\n") << std::flush;
    // The stream is made once, here, and kept inside the function, not made anew for each session
    // request.
    startup::LaunchDeps deps{
        .create_session = [stream = stream::make_stream()](std::string_view token) {
            return packet::create_game_session(stream, token);
        },
        .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        // A copy of the sink: the relay may outlive this call.
        .emit = [sink = context.emit, event](const std::string& text) { (void)emit(sink, event, Json(text)); },
    };
    const startup::LaunchRequest request{std::move(output), std::move(settings), std::move(profile.value),
                                         std::move(selectedServerAndPort)};
    auto started = startup::start_game(request, *texts, deps);
    if (!started) return std::unexpected(started.error());
    return Json(*started);
}

}  // namespace quill::commands
