#pragma once

#include <span>
#include <string_view>

#include "commands/command.hpp"

namespace quill::commands {

// Every command of the program. Names are compared exactly, case and all.
std::span<const Command> command_table();

const Command* find_command(std::span<const Command> table, std::string_view name);

}  // namespace quill::commands
