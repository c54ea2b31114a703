/*
 * Answers with the configuration's default settings as JSON, their game folder first passed
 * through resolve_game_dir together with the user data folder.
 */
#include "commands/bodies.hpp"
#include "config/app_id.hpp"
#include "config/config_state.hpp"
#include "config/game_dir.hpp"
#include "platform/app_data.hpp"

namespace quill::commands {

CommandReply get_default_settings(const CommandContext&) {
    const auto& state = config::config_state();
    if (!state) return std::unexpected(state.error());
    // A copy, so the resolved folder never reaches the shared configuration.
    config::Settings settings = state->config.client.default_settings;
    settings.game_dir = config::resolve_game_dir(settings.game_dir, platform::user_data_dir(config::kAppId));
    return config::to_json(settings);
}

}  // namespace quill::commands
