#include <iostream>

#include "commands/bodies.hpp"
#include "config/config_state.hpp"
#include "platform/process.hpp"

namespace quill::commands {
namespace {

// Opens one link of the configuration; a browser that cannot be started gives the page no sign,
// only a line on the error stream.
CommandReply open_configured(std::string config::Urls::*link) {
    const auto& state = config::config_state();
    if (!state) return std::unexpected(state.error());
    if (auto opened = platform::open_link(state->config.urls.*link); !opened) {
        std::cerr << ("Link not opened: " + opened.error().message + "\n") << std::flush;
    }
    return Json(nullptr);
}

}  // namespace

CommandReply open_forgot(const CommandContext&) { return open_configured(&config::Urls::forgot_pass); }
CommandReply open_reg(const CommandContext&) { return open_configured(&config::Urls::register_acc); }
CommandReply open_discord(const CommandContext&) { return open_configured(&config::Urls::discord); }
CommandReply open_vk(const CommandContext&) { return open_configured(&config::Urls::vk); }
CommandReply open_website(const CommandContext&) { return open_configured(&config::Urls::website); }
CommandReply open_ytube(const CommandContext&) { return open_configured(&config::Urls::ytube); }
CommandReply open_profile(const CommandContext&) { return open_configured(&config::Urls::profile); }

}  // namespace quill::commands
