#include "commands/bodies.hpp"
#include "config/config_state.hpp"

namespace quill::commands {

CommandReply get_default_settings(const CommandContext&) {
    const auto& state = config::config_state();
    if (!state) return std::unexpected(state.error());
    return config::to_json(state->config.client.default_settings);
}

}  // namespace quill::commands
