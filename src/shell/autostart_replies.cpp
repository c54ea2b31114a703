/*
 * Answers the page's autostart commands by calling the platform layer and turning each result into
 * a command reply. A platform error is passed on as it is.
 */
#include "shell/autostart_replies.hpp"

#include "platform/autostart.hpp"
#include "platform/process.hpp"

namespace quill::shell {
namespace {

// Success carries no value, so the page gets JSON null.
commands::CommandReply reply_of(const Result<void>& result) {
    if (!result) return std::unexpected(result.error());
    return Json(nullptr);
}

}  // namespace

commands::CommandReply autostart_is_enabled_reply() {
    auto enabled = platform::autostart_is_enabled();
    if (!enabled) return std::unexpected(enabled.error());
    return Json(*enabled);
}

commands::CommandReply enable_autostart_reply() {
    auto executable = platform::current_executable();
    // Without the program's own path there is nothing to register, so autostart is left untouched.
    if (!executable) return std::unexpected(executable.error());
    return reply_of(platform::enable_autostart(*executable));
}

commands::CommandReply disable_autostart_reply() { return reply_of(platform::disable_autostart()); }

}  // namespace quill::shell
