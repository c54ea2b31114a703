#include "commands/command_table.hpp"

#include <vector>

#include "commands/bodies.hpp"

namespace quill::commands {

std::span<const Command> command_table() {
    static const std::vector<Command> table{
        make_command("server_is_alive", Runs::Task, &server_is_alive),
        make_command("get_default_settings", Runs::Task, &get_default_settings),
    };
    return table;
}

const Command* find_command(std::span<const Command> table, std::string_view name) {
    for (const Command& command : table) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace quill::commands
