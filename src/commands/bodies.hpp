#pragma once
// The command bodies, one function per command. Each fetches the process-wide values it needs and
// hands them to the module that does the work.

#include "commands/command.hpp"

namespace quill::commands {

CommandReply server_is_alive(const CommandContext& context);
CommandReply get_default_settings(const CommandContext& context);

}  // namespace quill::commands
