#pragma once
// The start-with-the-system facility as every shell answers it to the page: the platform's
// autostart entry for the running executable, failures as their text.

#include "commands/command.hpp"

namespace quill::shell {

commands::CommandReply autostart_is_enabled_reply();
commands::CommandReply enable_autostart_reply();
commands::CommandReply disable_autostart_reply();

}  // namespace quill::shell
