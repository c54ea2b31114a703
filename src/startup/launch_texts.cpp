/*
 * Deciphers the texts one launch needs and returns them as a set, or an Unavailable error when
 * even one cannot be revealed, so a caller never receives a partly filled set.
 */
#include "startup/launch_texts.hpp"

#include "config/embedded.hpp"
#include "quill_hidden_texts.hpp"

namespace quill::startup {

Result<LaunchTexts> reveal_launch_texts() {
    namespace hidden = config::sealed::hidden;
    auto output = config::reveal_text(hidden::launch_output_member());
    auto settings = config::reveal_text(hidden::launch_settings_member());
    auto profile = config::reveal_text(hidden::launch_profile_member());
    auto server = config::reveal_text(hidden::launch_server_member());
    auto session = config::reveal_text(hidden::launch_session_member());
    auto channel = config::reveal_text(hidden::handoff_channel_path());
    auto starter = config::reveal_text(hidden::starter_relative_path());
    if (!output || !settings || !profile || !server || !session || !channel || !starter) {
        return fail(ErrorKind::Unavailable, "Game not started: the launch settings are not available in this build");
    }
    // The check above makes these dereferences valid. The member names are matched by position to
    // LaunchMemberNames, all strings, so a swapped pair would still compile.
    return LaunchTexts{
        .members = {*output, *settings, *profile, *server, *session},
        .channel_path = *channel,
        .starter_relative_path = *starter,
    };
}

}  // namespace quill::startup
