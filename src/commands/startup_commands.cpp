#include <iostream>
#include <thread>

#include "commands/bodies.hpp"
#include "config/embedded.hpp"
#include "packet/impl/launcher.hpp"
#include "quill_hidden_texts.hpp"
#include "startup/start_game.hpp"

namespace quill::commands {
namespace {

// The build's hidden launch texts, deciphered for this call only.
std::expected<startup::LaunchTexts, std::string> launch_texts() {
    namespace hidden = config::sealed::hidden;
    auto output = config::reveal_text(hidden::launch_output_member());
    auto settings = config::reveal_text(hidden::launch_settings_member());
    auto profile = config::reveal_text(hidden::launch_profile_member());
    auto server = config::reveal_text(hidden::launch_server_member());
    auto session = config::reveal_text(hidden::launch_session_member());
    auto channel = config::reveal_text(hidden::handoff_channel_path());
    auto starter = config::reveal_text(hidden::starter_relative_path());
    if (!output || !settings || !profile || !server || !session || !channel || !starter) {
        return std::unexpected(std::string("Game not started: the launch settings are not available in this build"));
    }
    return startup::LaunchTexts{
        .members = {*output, *settings, *profile, *server, *session},
        .channel_path = *channel,
        .starter_relative_path = *starter,
    };
}

}  // namespace

CommandReply start_game(const CommandContext& context, packet::Output output, config::Settings settings,
                        PlayerProfileArg profile, std::string selectedServerAndPort) {
    auto texts = launch_texts();
    if (!texts) return std::unexpected(texts.error());
    const std::string event = "debug_" + output.id;
    if (!is_valid_event_name(event)) std::cerr << ("No game events: `" + event + "` is not an event name\n") << std::flush;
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
